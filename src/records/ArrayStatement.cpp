/*
 * Runs one prepared statement for many rows in a single execution, using the MySQL client
 * library's array binding and its non-blocking calls. The constructor prepares the statement and
 * counts its placeholders. start() lays out one array of value pointers and one of lengths per
 * placeholder, binds them and begins the execution. finish() polls the connection's socket and
 * continues the execution until the library stops asking to wait, then outcome() records the
 * result. The bound arrays, and the caller's values they point into, are read by the library from
 * start() until finish() ends, so the calls go constructor, start(), finish(), then firstKey() or
 * affectedRows().
 */
#include "records/ArrayStatement.h"

#include <mysql.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "records/MySqlConnection.h"

namespace vt {

namespace {

// How long a wait for the server goes before the program gets a turn.
constexpr std::chrono::milliseconds kTurn{50};

}  // namespace

ArrayStatement::ArrayStatement(MySqlConnection& connection, const std::string& statement,
                               std::optional<std::size_t> numbersPlaceholder)
    : connection_(connection), numbersPlaceholder_(numbersPlaceholder) {
  MYSQL* handle = connection.handle_;
  // Leaves statement_ null, so prepared() is false and start() refuses.
  if (handle == nullptr) {
    errorMessage_ = "Not connected to the MySQL server";
    return;
  }
  MYSQL_STMT* prepared = mysql_stmt_init(handle);
  if (prepared == nullptr) {
    errorMessage_ = mysql_error(handle);
    return;
  }
  if (mysql_stmt_prepare(prepared, statement.data(), statement.size()) != 0) {
    errorMessage_ = mysql_stmt_error(prepared);
    // Closed here because statement_ is never set, so the destructor would not close it.
    mysql_stmt_close(prepared);
    return;
  }
  statement_ = prepared;
  // Sizes the per-placeholder arrays that start() builds.
  placeholders_ = mysql_stmt_param_count(statement_);
}

ArrayStatement::~ArrayStatement() {
  if (underway()) {
    try {
      finish();  // the connection must not be left in the middle of a statement
    } catch (...) {
      // Its transaction ended with it; whoever uses the connection next is told.
    }
  }
  if (statement_ != nullptr) {
    mysql_stmt_close(statement_);
  }
}

bool ArrayStatement::start(std::size_t rows, const Values& values,
                           std::span<const std::int64_t> numbers) {
  // Refuses while an execution is underway, because rebuilding the arrays would move memory the
  // library is still reading.
  if (statement_ == nullptr || underway()) {
    return false;
  }
  connection_.refuseOnceTransactionEnded();
  // One array per placeholder: the rows' values and their lengths.
  data_.assign(placeholders_, std::vector<const char*>(rows));
  lengths_.assign(placeholders_, std::vector<unsigned long>(rows));
  binds_.assign(placeholders_, MYSQL_BIND{});
  for (std::size_t column = 0; column < placeholders_; ++column) {
    // False for every column when no numbers placeholder was given.
    if (column == numbersPlaceholder_) {
      // Fails before anything is sent. Numbers beyond the row count are ignored.
      if (numbers.size() < rows) {
        errorMessage_ = "A number is missing for a row";
        return false;
      }
      numbers_.assign(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(rows));
      MYSQL_BIND& bind = binds_[column];
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.buffer = numbers_.data();
      continue;
    }
    for (std::size_t row = 0; row < rows; ++row) {
      const std::string_view value = values(row, column);
      data_[column][row] = value.data();
      lengths_[column][row] = value.size();
    }
    MYSQL_BIND& bind = binds_[column];
    bind.buffer_type = MYSQL_TYPE_STRING;
    // The bind points at an array of per-row pointers, so 3 placeholders and 100 rows make 3
    // arrays of 100 pointers and lengths.
    bind.buffer = data_[column].data();
    bind.length = lengths_[column].data();
  }
  unsigned int arraySize = static_cast<unsigned int>(rows);
  if (mysql_stmt_attr_set(statement_, STMT_ATTR_ARRAY_SIZE, &arraySize) != 0 ||
      mysql_stmt_bind_param(statement_, binds_.data()) != 0) {
    errorMessage_ = mysql_stmt_error(statement_);
    return false;
  }
  failed_ = 0;
  started_ = true;
  // A result of 0 means the server answered at once, with failed_ holding the result; otherwise it
  // holds the wait flags.
  waitingFor_ = mysql_stmt_execute_start(&failed_, statement_);
  if (waitingFor_ == 0 && failed_ != 0) {
    started_ = false;  // answered at once, and refused: there is nothing to finish
  }
  // After an immediate success started_ stays true, so finish() must still run; it then skips the
  // wait and collects warnings.
  return waitingFor_ != 0 || outcome();
}

bool ArrayStatement::finish(const std::function<void()>& whileWaiting) {
  if (!started_) {
    return false;
  }
  // Cleared before waiting, so a second finish() returns false.
  started_ = false;
  using Clock = std::chrono::steady_clock;
  MYSQL* handle = statement_->mysql;
  while (waitingFor_ != 0) {
    pollfd socket{};
    socket.fd = mysql_get_socket(handle);
    socket.events = static_cast<short>(((waitingFor_ & MYSQL_WAIT_READ) != 0 ? POLLIN : 0) |
                                       ((waitingFor_ & MYSQL_WAIT_WRITE) != 0 ? POLLOUT : 0) |
                                       ((waitingFor_ & MYSQL_WAIT_EXCEPT) != 0 ? POLLPRI : 0));
    // The connection's read and write timeouts still end a wait for a server that stopped
    // answering; meanwhile whileWaiting gets a turn every so often.
    const bool timed = (waitingFor_ & MYSQL_WAIT_TIMEOUT) != 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(handle));
    int happened = 0;
    while (happened == 0) {
      // Each poll lasts at most 50 ms, or less when the deadline is nearer. With 120 ms left, the
      // polls wait 50, 50 and then 20 ms.
      auto wait = kTurn;
      if (timed) {
        wait = std::min(
            wait, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      }
      // A deadline already past becomes a poll that does not block.
      const int ready = ::poll(&socket, 1, static_cast<int>(std::max<long long>(0, wait.count())));
      if (ready > 0) {
        happened = ((socket.revents & POLLIN) != 0 ? MYSQL_WAIT_READ : 0) |
                   ((socket.revents & POLLOUT) != 0 ? MYSQL_WAIT_WRITE : 0) |
                   ((socket.revents & POLLPRI) != 0 ? MYSQL_WAIT_EXCEPT : 0) |
                   ((socket.revents & (POLLERR | POLLHUP)) != 0 ? MYSQL_WAIT_READ : 0);
      } else if ((ready == 0 && timed && Clock::now() >= deadline) ||
                 (ready < 0 && errno != EINTR)) {
        happened = MYSQL_WAIT_TIMEOUT;
      } else if (ready == 0 && whileWaiting) {
        whileWaiting();
      }
    }
    // Returns the next wait flags, and the loop ends once they are 0.
    waitingFor_ = mysql_stmt_execute_cont(&failed_, statement_, happened);
  }
  if (!outcome()) {
    return false;
  }
  // Warnings are collected only after success.
  connection_.collectWarnings(static_cast<unsigned>(mysql_stmt_warning_count(statement_)));
  return true;
}

bool ArrayStatement::outcome() {
  if (failed_ != 0) {
    errorMessage_ = mysql_stmt_error(statement_);
    // The connection gets the error number and text, so it can judge whether the failure ended its
    // transaction.
    connection_.checkTransactionAfter(static_cast<int>(mysql_stmt_errno(statement_)),
                                      errorMessage_);
    return false;
  }
  errorMessage_.clear();
  return true;
}

std::int64_t ArrayStatement::firstKey() const {
  return statement_ == nullptr ? 0 : static_cast<std::int64_t>(mysql_stmt_insert_id(statement_));
}

std::uint64_t ArrayStatement::affectedRows() const {
  return statement_ == nullptr ? 0 : mysql_stmt_affected_rows(statement_);
}

}  // namespace vt
