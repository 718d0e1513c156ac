#include "records/MySqlConnection.h"

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "platform/Text.h"

namespace vt {

namespace {

constexpr unsigned kConnectTimeoutSeconds = 15;
constexpr int kNotConnected = CR_SERVER_GONE_ERROR;
constexpr int kHighestPort = 65535;

// The client library's own errors: no answer of the server came.
bool isClientError(unsigned code) {
  return code >= CR_MIN_ERROR && code <= CR_MAX_ERROR;
}

unsigned timeoutOption(std::chrono::seconds timeout) {
  return static_cast<unsigned>(std::max<std::chrono::seconds::rep>(timeout.count(), 1));
}

struct ResultDeleter {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

std::shared_ptr<QueryResult> readAll(MYSQL_RES* raw) {
  std::unique_ptr<MYSQL_RES, ResultDeleter> result(raw);
  const unsigned columnCount = mysql_num_fields(result.get());
  std::vector<std::string> columns;
  columns.reserve(columnCount);
  MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
  for (unsigned i = 0; i < columnCount; ++i) {
    columns.emplace_back(fields[i].name, fields[i].name_length);
  }
  std::vector<MemoryResult::Row> rows;
  rows.reserve(mysql_num_rows(result.get()));
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    unsigned long* lengths = mysql_fetch_lengths(result.get());
    MemoryResult::Row values;
    values.reserve(columnCount);
    for (unsigned i = 0; i < columnCount; ++i) {
      if (row[i] == nullptr) {
        values.emplace_back(std::nullopt);
      } else {
        values.emplace_back(std::string(row[i], lengths[i]));
      }
    }
    rows.push_back(std::move(values));
  }
  return std::make_shared<MemoryResult>(std::move(columns), std::move(rows));
}

}  // namespace

MySqlConnection::MySqlConnection() = default;

MySqlConnection::~MySqlConnection() {
  Close();
}

bool MySqlConnection::Connect() {
  Close();
  // The client library keeps only the low 16 bits of a port, so 70000 would reach port 4464.
  if (port < 0 || port > kHighestPort) {
    recordFailure(CR_CONN_HOST_ERROR,
                  "Port " + std::to_string(port) + " is outside the range 1 to 65535");
    return false;
  }
  MYSQL* handle = mysql_init(nullptr);
  if (handle == nullptr) {
    recordFailure(CR_OUT_OF_MEMORY, "Out of memory while connecting");
    return false;
  }
  const unsigned readSeconds = timeoutOption(readTimeout);
  const unsigned writeSeconds = timeoutOption(writeTimeout);
  const my_bool noReconnect = 0;
  mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
  mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &readSeconds);
  mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &writeSeconds);
  mysql_options(handle, MYSQL_OPT_RECONNECT, &noReconnect);
  // Lets a statement run while the program goes on (ArrayStatement); every other call still
  // waits for its answer.
  mysql_options(handle, MYSQL_OPT_NONBLOCK, nullptr);
  // TLS as the stock mariadb client asks for it by default: used whenever the server offers it,
  // so titles and borrowers never cross the network readable and a server that requires secure
  // transport lets us in; the link stays plain only with a server that has no TLS. Like that
  // client, the certificate is not checked, so a server with a self-signed one is reached.
  const my_bool noCertificateCheck = 0;
  mysql_ssl_set(handle, nullptr, nullptr, nullptr, nullptr, nullptr);
  mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &noCertificateCheck);
  const char* database = databaseName.empty() ? nullptr : databaseName.c_str();
  if (mysql_real_connect(handle, host.c_str(), userName.c_str(), password.c_str(), database,
                         static_cast<unsigned>(port), nullptr, 0) == nullptr) {
    recordFailure(static_cast<int>(mysql_errno(handle)), mysql_error(handle));
    mysql_close(handle);
    return false;
  }
  handle_ = handle;
  // MariaDB's EMPTY_STRING_IS_NULL would store every empty value as NULL and refuse the tables'
  // NOT NULL DEFAULT '' columns; the export's empty values mean empty text.
  static constexpr std::string_view kWithoutEmptyStringIsNull =
      "SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', @@sql_mode, ','),"
      " ',EMPTY_STRING_IS_NULL,', ','))";
  if (mysql_autocommit(handle_, 0) != 0 ||
      mysql_real_query(handle_, kWithoutEmptyStringIsNull.data(),
                       kWithoutEmptyStringIsNull.size()) != 0) {
    recordOutcome();
    Close();
    return false;
  }
  recordFailure(0, "");
  error_ = false;
  return true;
}

void MySqlConnection::Close() {
  batchSupport_.reset();
  watchTransaction(false);
  underway_ = false;
  severalStatements_ = false;
  if (handle_ != nullptr) {
    mysql_close(handle_);
    handle_ = nullptr;
  }
}

void MySqlConnection::recordOutcome() {
  errorCode_ = static_cast<int>(mysql_errno(handle_));
  errorMessage_ = errorCode_ == 0 ? std::string() : std::string(mysql_error(handle_));
  error_ = errorCode_ != 0;
}

void MySqlConnection::recordAnswer() {
  recordOutcome();
  lastInsertKey_ = mysql_insert_id(handle_);
  const my_ulonglong affected = mysql_affected_rows(handle_);
  affectedRows_ = affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
  // A statement that returns rows without being asked for them must still be drained.
  if (mysql_field_count(handle_) > 0) {
    mysql_free_result(mysql_store_result(handle_));
  }
  if (!error_) {
    collectWarnings(mysql_warning_count(handle_));
  }
}

void MySqlConnection::collectWarnings(unsigned serverCount) {
  if (serverCount == 0 || handle_ == nullptr) {
    return;
  }
  // MySQL warns about its own VALUES() in ON DUPLICATE KEY UPDATE; that says nothing of the data.
  constexpr std::string_view kDeprecatedSyntax = "1287";
  // A note says little as a rule (a table that IF NOT EXISTS found, say), but with these codes it
  // says that a value was stored otherwise than sent: a strict server cuts trailing blanks that
  // do not fit the column and only notes it (1265, "Data truncated").
  constexpr std::string_view kValueChanged[] = {"1264", "1265", "1292", "1366", "1406"};
  const auto changesAValue = [&](std::string_view code) {
    return std::find(std::begin(kValueChanged), std::end(kValueChanged), code) !=
           std::end(kValueChanged);
  };
  static constexpr std::string_view kShowWarnings = "SHOW WARNINGS";
  if (mysql_real_query(handle_, kShowWarnings.data(), kShowWarnings.size()) != 0) {
    warnings_.count += serverCount;  // unread: every one counts
    return;
  }
  std::unique_ptr<MYSQL_RES, ResultDeleter> result(mysql_store_result(handle_));
  if (!result || mysql_num_fields(result.get()) < 3) {
    warnings_.count += serverCount;
    return;
  }
  // The server lists at most max_error_count of them; those it leaves out count as warnings.
  // Its own count of them tells how many there are: the count that comes with the answer of a
  // statement run for many rows at once (an UPDATE's arrays) may say more than there were.
  std::uint64_t listed = 0;
  while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
    ++listed;
    const std::string_view level = row[0] != nullptr ? row[0] : "";
    const std::string_view code = row[1] != nullptr ? row[1] : "";
    if (code == kDeprecatedSyntax || (level == "Note" && !changesAValue(code))) {
      continue;
    }
    if (warnings_.count++ == 0) {
      warnings_.first = row[2] != nullptr ? row[2] : "";
    }
  }
  if (serverCount > listed) {
    const std::uint64_t all = countedWarnings().value_or(serverCount);
    warnings_.count += all > listed ? all - listed : 0;
  }
}

std::optional<std::uint64_t> MySqlConnection::countedWarnings() {
  static constexpr std::string_view kCount = "SELECT @@warning_count";
  if (mysql_real_query(handle_, kCount.data(), kCount.size()) != 0) {
    return std::nullopt;
  }
  std::unique_ptr<MYSQL_RES, ResultDeleter> result(mysql_store_result(handle_));
  MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr;
  if (row == nullptr || row[0] == nullptr) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(toInt64(row[0]));
}

void MySqlConnection::recordFailure(int code, std::string message) {
  errorCode_ = code;
  errorMessage_ = std::move(message);
  error_ = true;
}

void MySqlConnection::watchTransaction(bool watch) {
  watchingTransaction_ = watch;
  transactionEndedBy_.reset();
}

bool MySqlConnection::transactionOpen() const {
  unsigned status = 0;
  mariadb_get_infov(handle_, MARIADB_CONNECTION_SERVER_STATUS, &status);
  return (status & SERVER_STATUS_IN_TRANS) != 0;
}

void MySqlConnection::refuseOnceTransactionEnded() const {
  if (transactionEndedBy_) {
    throw TransactionEndedError(*transactionEndedBy_);
  }
}

void MySqlConnection::checkTransactionAfter(int code, const std::string& message) {
  // A connection that broke took its transaction along, and its commit says so.
  if (!watchingTransaction_ || handle_ == nullptr || isClientError(static_cast<unsigned>(code)) ||
      !transactionOpen()) {
    return;
  }
  // Touches no table, so it begins no transaction of its own; its answer carries the status.
  static constexpr std::string_view kAsk = "DO 0";
  if (mysql_real_query(handle_, kAsk.data(), kAsk.size()) != 0 || transactionOpen()) {
    return;
  }
  transactionEndedBy_ = message;
  throw TransactionEndedError(message);
}

bool MySqlConnection::send(const std::string& statement, Answer answer) {
  if (handle_ == nullptr) {
    recordFailure(kNotConnected, "Not connected to the MySQL server");
    return false;
  }
  refuseOnceTransactionEnded();
  const int failed = answer == Answer::Wait
                         ? mysql_real_query(handle_, statement.data(), statement.size())
                         : mysql_send_query(handle_, statement.data(), statement.size());
  if (failed != 0) {
    recordOutcome();
    return false;
  }
  return true;
}

void MySqlConnection::Execute(const std::string& statement) {
  if (!send(statement)) {
    checkTransactionAfterFailure();
    return;
  }
  recordAnswer();
}

bool MySqlConnection::StartStatement(const std::string& statement) {
  if (!send(statement, Answer::Later)) {
    return false;
  }
  underway_ = true;
  return true;
}

bool MySqlConnection::StartStatements(const std::string& statements) {
  refuseOnceTransactionEnded();
  if (handle_ != nullptr && !severalStatements_) {
    if (mysql_set_server_option(handle_, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0) {
      recordOutcome();
      return false;
    }
    severalStatements_ = true;
  }
  return StartStatement(statements);
}

void MySqlConnection::FinishStatement() {
  if (!underway_ || handle_ == nullptr) {
    return;
  }
  underway_ = false;
  warningsUnread_ = false;
  int status = mysql_read_query_result(handle_);
  statementsSucceeded_ = status == 0 ? 1 : 0;
  // The answers of all statements but the last one; the failing one ends them.
  while (status == 0 && mysql_more_results(handle_)) {
    warningsUnread_ = warningsUnread_ || mysql_warning_count(handle_) > 0;
    if (mysql_field_count(handle_) > 0) {
      mysql_free_result(mysql_store_result(handle_));
    }
    status = mysql_next_result(handle_);
    if (status == 0) {
      ++statementsSucceeded_;
    }
  }
  recordAnswer();
  if (error_) {
    checkTransactionAfterFailure();
  }
}

void MySqlConnection::ExecuteStatements(const std::string& statements) {
  statementsSucceeded_ = 0;
  if (StartStatements(statements)) {
    FinishStatement();
  }
}

std::shared_ptr<QueryResult> MySqlConnection::Select(const std::string& statement) {
  if (!send(statement)) {
    checkTransactionAfterFailure();
    return nullptr;
  }
  MYSQL_RES* raw = mysql_store_result(handle_);
  recordOutcome();
  if (raw == nullptr) {
    if (error_) {
      checkTransactionAfterFailure();
      return nullptr;
    }
    // A statement without a result set: an empty result.
    return std::make_shared<MemoryResult>(std::vector<std::string>{},
                                          std::vector<MemoryResult::Row>{});
  }
  return readAll(raw);
}

bool MySqlConnection::ForEachRow(const std::string& statement, const RowVisitor& visit) {
  if (!send(statement)) {
    checkTransactionAfterFailure();
    return false;
  }
  {
    std::unique_ptr<MYSQL_RES, ResultDeleter> result(mysql_use_result(handle_));
    if (!result) {
      recordOutcome();
    } else {
      const unsigned columnCount = mysql_num_fields(result.get());
      std::vector<std::optional<std::string_view>> values(columnCount);
      while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        unsigned long* lengths = mysql_fetch_lengths(result.get());
        for (unsigned i = 0; i < columnCount; ++i) {
          values[i] = row[i] == nullptr
                          ? std::nullopt
                          : std::optional<std::string_view>(std::in_place, row[i], lengths[i]);
        }
        visit(values);
      }
      recordOutcome();  // a row that failed to arrive shows here
    }
  }
  if (error_) {
    checkTransactionAfterFailure();  // with the result gone, the connection takes a statement
  }
  return !error_;
}

std::shared_ptr<QueryResult> MySqlConnection::FieldSchema(const std::string& table) {
  auto columns = Select("SHOW COLUMNS FROM `" + escapeName(table) + "`");
  if (!columns) {
    return nullptr;
  }
  std::vector<MemoryResult::Row> rows;
  for (; !columns->atEnd(); columns->moveNext()) {
    rows.push_back({columns->textAt(1)});
  }
  return std::make_shared<MemoryResult>(std::vector<std::string>{"ColumnName"}, std::move(rows));
}

bool MySqlConnection::Commit() {
  commitAnswerLost_ = false;
  if (handle_ == nullptr) {
    recordFailure(kNotConnected, "Not connected to the MySQL server");
    return false;
  }
  refuseOnceTransactionEnded();
  const auto failed = [this] {
    recordOutcome();
    if (!error_) {
      recordFailure(CR_UNKNOWN_ERROR, "The server did not confirm the commit");
    }
    return false;
  };
  // A session that is gone already (closed by the server, or the network) took its work with it;
  // asking first keeps that apart from a COMMIT whose answer is lost on its way back.
  static constexpr std::string_view kCommit = "COMMIT";
  if (mysql_ping(handle_) != 0 || mysql_send_query(handle_, kCommit.data(), kCommit.size()) != 0) {
    return failed();
  }
  if (mysql_read_query_result(handle_) != 0) {
    // The client library's own errors: no answer came. The server's: it answered, and refused.
    commitAnswerLost_ = isClientError(mysql_errno(handle_));
    return failed();
  }
  return true;
}

std::int64_t MySqlConnection::LastInsertKey() const {
  if (handle_ == nullptr ||
      lastInsertKey_ > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return 0;
  }
  return static_cast<std::int64_t>(lastInsertKey_);
}

std::uint64_t MySqlConnection::affectedRows() const {
  return handle_ == nullptr ? 0 : affectedRows_;
}

bool MySqlConnection::takesArrays() const {
  if (handle_ == nullptr || !useArrays) {
    return false;
  }
  unsigned long long capabilities = 0;
  mariadb_get_infov(handle_, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &capabilities);
  return (capabilities & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

const BatchSupport& MySqlConnection::batchSupport() {
  if (!batchSupport_) {
    batchSupport_ = BatchSupport::read(*this);
  }
  return *batchSupport_;
}

void MySqlConnection::appendEscaped(std::string& text, std::string_view value) const {
  if (handle_ == nullptr) {
    text += escape(value);
    return;
  }
  // The bytes the connection's escape may change. None of them is ever part of a longer
  // character in utf8mb4, so the runs between them come out unchanged and only these bytes go
  // through the connection's escape, one at a time: the same text as escaping the whole value,
  // without running its character checks over long texts.
  static constexpr auto kMayChange = [] {
    std::array<bool, 256> bytes{};
    for (const unsigned char byte : {'\0', '\n', '\r', '\\', '\'', '"', '\032'}) {
      bytes[byte] = true;
    }
    return bytes;
  }();
  std::size_t runStart = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (!kMayChange[static_cast<unsigned char>(value[at])]) {
      continue;
    }
    text.append(value, runStart, at - runStart);
    char escaped[3];
    text.append(escaped, mysql_real_escape_string(handle_, escaped, &value[at], 1));
    runStart = at + 1;
  }
  text.append(value, runStart, std::string_view::npos);
}

std::string MySqlConnection::escape(std::string_view value) const {
  if (handle_ != nullptr) {
    std::string escaped;
    appendEscaped(escaped, value);
    return escaped;
  }
  // Without a connection there is no character set to ask; backslash escapes are what a
  // server in its default mode reads.
  std::string escaped;
  escaped.reserve(value.size() + 8);
  for (char c : value) {
    switch (c) {
      case '\0':
        escaped += "\\0";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\032':
        escaped += "\\Z";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      case '\'':
        escaped += "\\'";
        break;
      case '"':
        escaped += "\\\"";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string MySqlConnection::escapeName(std::string_view name) {
  return replaceAll(name, "`", "``");
}

}  // namespace vt
