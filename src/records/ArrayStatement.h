#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct st_mysql_stmt MYSQL_STMT;
typedef struct st_mysql_bind MYSQL_BIND;

namespace vt {

class MySqlConnection;

// A statement prepared once and then run for many rows in one go through the client library's
// array binding, which MariaDB servers take: every value goes to the server as it is, with no
// escaping and nothing for the server to parse, which makes a batch of wide rows several times
// cheaper to store than the same rows as SQL text. The placeholders take text, but for one that
// may be given whole numbers instead (a row's key, which then goes as the server holds it). The
// statement runs in the background of the program: the connection takes it without blocking, so
// the program goes on until it needs the answer.
class ArrayStatement {
 public:
  // Prepares the statement on the connection; prepared() tells whether it could be. The
  // numbers placeholder, when given, takes start()'s numbers in place of text.
  ArrayStatement(MySqlConnection& connection, const std::string& statement,
                 std::optional<std::size_t> numbersPlaceholder = std::nullopt);
  ~ArrayStatement();
  ArrayStatement(const ArrayStatement&) = delete;
  ArrayStatement& operator=(const ArrayStatement&) = delete;

  bool prepared() const { return statement_ != nullptr; }

  // The value of a row's placeholder (both from 0).
  using Values = std::function<std::string_view(std::size_t row, std::size_t placeholder)>;
  // Sends the statement for the rows and returns without waiting for the server, so the program
  // can go on with other work while the server stores them; finish() waits for the answer.
  // Nothing else may use the connection in between, and the values must stay where they are.
  // numbers holds each row's value of the numbers placeholder. False when it could not be sent
  // (errorMessage() says why).
  bool start(std::size_t rows, const Values& values, std::span<const std::int64_t> numbers = {});
  // Waits for the server's answer to start(), which may have come already; false when it
  // refused the statement. While the answer is not there, whileWaiting runs every 50 ms (the
  // window takes its events).
  bool finish(const std::function<void()>& whileWaiting = {});
  bool underway() const { return started_; }

  // After an INSERT: the key the server gave the first row, and how many rows changed.
  std::int64_t firstKey() const;
  std::uint64_t affectedRows() const;
  const std::string& errorMessage() const { return errorMessage_; }

 private:
  bool outcome();  // the answer in failed_, with errorMessage_ set to match

  MySqlConnection& connection_;  // whose warnings the statement's add to
  MYSQL_STMT* statement_ = nullptr;
  std::size_t placeholders_ = 0;
  std::optional<std::size_t> numbersPlaceholder_;
  // What the statement waits for (the client library's wait flags); 0 when it is not underway.
  int waitingFor_ = 0;
  int failed_ = 0;
  bool started_ = false;  // start() succeeded and finish() has not been called since
  // The values as the client library reads them while the statement is underway.
  std::vector<std::vector<const char*>> data_;
  std::vector<std::vector<unsigned long>> lengths_;
  std::vector<long long> numbers_;
  std::vector<MYSQL_BIND> binds_;
  std::string errorMessage_;
};

}  // namespace vt
