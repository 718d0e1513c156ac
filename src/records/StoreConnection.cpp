#include "records/StoreConnection.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace vt {

// The open database and the statements prepared on it that no result is using. A result takes
// a statement and gives it back when it is released, so a statement run once per row is
// prepared once per connection. The database closes when the cache and every result are gone.
class StatementCache {
 public:
  StatementCache(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}
  ~StatementCache() {
    for (auto& [text, statements] : idle_) {
      for (sqlite3_stmt* statement : statements) {
        sqlite3_finalize(statement);
      }
    }
    sqlite3_close_v2(db_);
  }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  sqlite3* db() const { return db_; }

  // The error of the last call that failed on this database, naming the file.
  StoreReadError readError() const {
    return StoreReadError(file_.string() + " could not be read: " + sqlite3_errmsg(db_));
  }

  // An idle statement of that text, or a newly prepared one; none when it cannot be prepared.
  sqlite3_stmt* take(const std::string& text) {
    auto idle = idle_.find(text);
    if (idle != idle_.end() && !idle->second.empty()) {
      sqlite3_stmt* statement = idle->second.back();
      idle->second.pop_back();
      return statement;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &statement, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(statement);
      return nullptr;
    }
    return statement;
  }

  void giveBack(const std::string& text, sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    idle_[text].push_back(statement);
  }

 private:
  sqlite3* db_;
  std::filesystem::path file_;
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
};

namespace {

// A statement taken from the cache for one result. It goes back when the result goes, also
// when building the result fails.
class StatementLease {
 public:
  StatementLease(std::shared_ptr<StatementCache> cache, std::string text, sqlite3_stmt* statement)
      : cache_(std::move(cache)), text_(std::move(text)), statement_(statement) {}
  ~StatementLease() { cache_->giveBack(text_, statement_); }
  StatementLease(const StatementLease&) = delete;
  StatementLease& operator=(const StatementLease&) = delete;

  sqlite3_stmt* get() const { return statement_; }
  const std::string& text() const { return text_; }
  const std::shared_ptr<StatementCache>& cache() const { return cache_; }

 private:
  std::shared_ptr<StatementCache> cache_;  // keeps the connection open while the result lives
  std::string text_;
  sqlite3_stmt* statement_;
};

void bindAll(sqlite3_stmt* statement, const std::vector<std::string>& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].data(),
                      static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
  }
}

// Rows are stepped one at a time, so a large store is never held in memory whole. The row
// count is asked of the store by a statement of its own, which counts without sorting or
// reading the rows' values. Every step either gives a row, ends the rows, or raises the store's
// error: a damaged page is never the end of the data.
class StoreResult final : public QueryResult {
 public:
  StoreResult(std::shared_ptr<StatementCache> cache, std::string text, sqlite3_stmt* statement,
              std::vector<std::string> parameters)
      : statement_(std::move(cache), std::move(text), statement),
        parameters_(std::move(parameters)) {
    const int count = sqlite3_column_count(statement_.get());
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(statement_.get(), i);
      columns_.emplace_back(name != nullptr ? name : "");
    }
    step();
  }

  bool atEnd() const override { return !hasRow_; }

  void moveNext() override {
    if (hasRow_) {
      ++position_;
      step();
    }
  }

  void moveFirst() override { restart(); }

  std::int64_t rowCount() override {
    if (rowCount_ < 0) {
      rowCount_ = countedByTheStore();
    }
    if (rowCount_ < 0) {
      const std::int64_t current = position_;
      const bool wasAtEnd = !hasRow_;
      std::int64_t count = 0;
      for (restart(); hasRow_; step()) {
        ++count;
      }
      rowCount_ = count;
      restart();
      while (hasRow_ && position_ < current) {
        ++position_;
        step();
      }
      if (wasAtEnd) {
        hasRow_ = false;
      }
    }
    return rowCount_;
  }

  int columnCount() const override { return static_cast<int>(columns_.size()); }
  const std::string& columnName(int index0) const override { return columns_.at(index0); }

  std::optional<std::string> valueAt(int index0) const override {
    if (!hasRow_ || index0 < 0 || index0 >= columnCount()) {
      return std::nullopt;
    }
    sqlite3_stmt* s = statement_.get();
    switch (sqlite3_column_type(s, index0)) {
      case SQLITE_NULL:
        return std::nullopt;
      case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(s, index0);
        const int size = sqlite3_column_bytes(s, index0);
        return std::string(static_cast<const char*>(bytes), bytes != nullptr ? size : 0);
      }
      default: {
        const unsigned char* text = sqlite3_column_text(s, index0);
        const int size = sqlite3_column_bytes(s, index0);
        return std::string(reinterpret_cast<const char*>(text), text != nullptr ? size : 0);
      }
    }
  }

 private:
  void step() {
    const int status = sqlite3_step(statement_.get());
    hasRow_ = status == SQLITE_ROW;
    if (status != SQLITE_ROW && status != SQLITE_DONE) {
      throw statement_.cache()->readError();
    }
  }

  void restart() {
    sqlite3_reset(statement_.get());
    position_ = 0;
    step();
  }

  // The number of rows of the statement, or -1 when the store cannot count them apart. The
  // order of the rows does not change their number, so a closing ORDER BY of a plain column is
  // left out and the store counts without sorting.
  std::int64_t countedByTheStore() const {
    const std::shared_ptr<StatementCache>& cache = statement_.cache();
    std::string_view counted = statement_.text();
    const std::size_t orderBy = counted.rfind(" ORDER BY ");
    if (orderBy != std::string_view::npos &&
        counted.find_first_of("?)'", orderBy) == std::string_view::npos) {
      counted = counted.substr(0, orderBy);
    }
    const std::string text = "SELECT COUNT(*) FROM (" + std::string(counted) + ")";
    sqlite3_stmt* counting = cache->take(text);
    if (counting == nullptr) {
      return -1;
    }
    const StatementLease lease(cache, text, counting);
    bindAll(counting, parameters_);
    const int status = sqlite3_step(counting);
    if (status != SQLITE_ROW) {
      throw cache->readError();
    }
    return sqlite3_column_int64(counting, 0);
  }

  StatementLease statement_;
  std::vector<std::string> parameters_;
  std::vector<std::string> columns_;
  bool hasRow_ = false;
  std::int64_t position_ = 0;
  std::int64_t rowCount_ = -1;
};

// Whether a statement that did not prepare failed because the file could not be read. "no such
// table" and "file is not a database" say that the file is no store the statement fits;
// anything else (a damaged page, an I/O error, a lock that does not clear) is a read error.
bool isReadFailure(int status) {
  return status != SQLITE_ERROR && status != SQLITE_NOTADB;
}

// Why a path is not opened as a store; nothing for a regular file. Opening a FIFO would wait
// for a writer, and a device is no store.
std::optional<std::string> whyNotOpened(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_type type = fs::status(file, error).type();
  if (type == fs::file_type::regular) {
    return std::nullopt;
  }
  if (type == fs::file_type::not_found) {
    return file.string() + " does not exist";
  }
  if (error) {
    return file.string() + ": " + error.message();
  }
  return file.string() + " is not a regular file";
}

}  // namespace

bool StoreConnection::Connect() {
  db_.reset();
  if (auto reason = whyNotOpened(databaseFile)) {
    errorMessage_ = std::move(*reason);
    return false;
  }
  sqlite3* raw = nullptr;
  const int status = sqlite3_open_v2(databaseFile.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  if (status != SQLITE_OK) {
    // The system's reason where there is one ("Permission denied"), otherwise SQLite's.
    const int systemError = raw != nullptr ? sqlite3_system_errno(raw) : 0;
    errorMessage_ = databaseFile.string() + " cannot be opened: " +
                    (systemError != 0 ? std::generic_category().message(systemError)
                     : raw != nullptr ? sqlite3_errmsg(raw)
                                      : sqlite3_errstr(status));
    sqlite3_close_v2(raw);
    return false;
  }
  sqlite3_busy_timeout(raw, static_cast<int>(busyTimeout.count()));
  errorMessage_.clear();
  db_ = std::make_shared<StatementCache>(raw, databaseFile);
  return true;
}

std::shared_ptr<QueryResult> StoreConnection::Select(const std::string& statement,
                                                     const std::vector<std::string>& parameters) {
  if (!db_) {
    errorMessage_ = "The library store is not open";
    return nullptr;
  }
  sqlite3_stmt* prepared = db_->take(statement);
  if (prepared == nullptr) {
    if (isReadFailure(sqlite3_errcode(db_->db()))) {
      throw db_->readError();
    }
    errorMessage_ = sqlite3_errmsg(db_->db());
    return nullptr;
  }
  bindAll(prepared, parameters);
  errorMessage_.clear();
  return std::make_shared<StoreResult>(db_, statement, prepared, parameters);
}

void StoreConnection::checkIntegrity() {
  const auto damaged = [this](const std::string& problem) {
    return StoreReadError(databaseFile.string() +
                          " cannot be read as a Delicious Library 2 store: the file is damaged (" +
                          problem + ")");
  };
  auto answer = Select("PRAGMA integrity_check(1)");
  if (!answer) {
    return;
  }
  std::string problem = answer->atEnd() ? "no answer" : answer->valueAt(0).value_or("");
  if (problem == "ok") {
    // A file cut inside its last page reads as if the missing bytes were zeros, which no check
    // of its structure can tell from data.
    if (auto cut = cutShort()) {
      throw damaged(*cut);
    }
    return;
  }
  // The first line names the database ("*** in database main ***"); the problem follows.
  static constexpr std::string_view kDatabaseLine = "*** in database main ***\n";
  if (problem.starts_with(kDatabaseLine)) {
    problem.erase(0, kDatabaseLine.size());
  }
  throw damaged(problem);
}

// The size of the open file, as SQLite sees it, against the page size in its header.
std::optional<std::string> StoreConnection::cutShort() {
  auto pageSize = Select("PRAGMA page_size");
  const std::int64_t page =
      pageSize && !pageSize->atEnd() ? std::stoll(pageSize->valueAt(0).value_or("0")) : 0;
  sqlite3_file* file = nullptr;
  sqlite3_int64 size = 0;
  if (page <= 0 ||
      sqlite3_file_control(db_->db(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr ||
      file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
    throw StoreReadError(databaseFile.string() + " could not be read: its size is not known");
  }
  if (size % page == 0) {
    return std::nullopt;
  }
  return "its size, " + std::to_string(size) + " bytes, is not a whole number of its " +
         std::to_string(page) + "-byte pages";
}

std::shared_ptr<QueryResult> selectFromStore(StoreConnection& store, const std::string& statement,
                                             const std::vector<std::string>& parameters) {
  auto result = store.Select(statement, parameters);
  if (!result) {
    throw StoreError(store.databaseFile.string() +
                     " cannot be read as a Delicious Library 2 store: " + store.errorMessage());
  }
  return result;
}

}  // namespace vt
