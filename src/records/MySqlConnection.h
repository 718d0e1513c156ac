#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/BatchSupport.h"
#include "records/QueryResult.h"

typedef struct st_mysql MYSQL;

namespace vt {

// A statement failed while the connection watched its transaction, and the server holds that
// transaction no more: it rolled all of it back with the statement (a deadlock; a lock wait
// timeout on a server with innodb_rollback_on_timeout; ...), so nothing the transaction wrote is
// stored. Its text is the server's error.
class TransactionEndedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The export's connection to a MySQL or MariaDB server (MariaDB Connector/C). It is encrypted
// whenever the server offers TLS, as the stock client's are, speaks utf8mb4 and turns autocommit
// off when it connects, so each export phase is one transaction that its Commit ends; its
// session leaves out EMPTY_STRING_IS_NULL, so empty text stays empty text. A connection that
// drops stays down: it never reconnects on its own, since a new session would quietly lose the
// open transaction. Releasing the last reference closes it.
class MySqlConnection {
 public:
  MySqlConnection();
  ~MySqlConnection();
  MySqlConnection(const MySqlConnection&) = delete;
  MySqlConnection& operator=(const MySqlConnection&) = delete;

  // Settings, given before Connect in this order.
  int port = 0;
  std::string host;
  std::string databaseName;
  std::string userName;
  std::string password;

  // How long one read or write of a statement may wait for the server, taken at Connect: a
  // server that stops answering ends the statement with an error instead of a wait without end.
  // The default lies far above anything the export sends.
  std::chrono::seconds readTimeout{120};
  std::chrono::seconds writeTimeout{120};

  // Opens the connection with the settings (closing an open one first). Port 0 means the
  // server's default, 3306; a port outside 0 to 65535 is refused without contacting anyone.
  // After false, errorCode() and errorMessage() tell why; 1049 means the database does not
  // exist.
  bool Connect();
  void Close();
  bool isConnected() const { return handle_ != nullptr; }

  // After each statement: error() is true exactly when it failed, errorMessage() is empty on
  // success and the server's text on failure.
  void Execute(const std::string& statement);
  // The rows of a query, or nothing when the statement fails.
  std::shared_ptr<QueryResult> Select(const std::string& statement);
  // Hands each row of a query to visit as it arrives, without holding the result in memory (for
  // results that grow with the library). False when the statement fails.
  using RowVisitor = std::function<void(const std::vector<std::optional<std::string_view>>& row)>;
  bool ForEachRow(const std::string& statement, const RowVisitor& visit);
  // Sends a statement without waiting for the server's answer, so the program can go on with
  // other work while the server runs it; FinishStatement() reads the answer and sets the error
  // state as Execute does. Nothing else may be sent in between. False when it could not be sent.
  bool StartStatement(const std::string& statement);
  // The same for several statements, each ended by ';', sent as one request: the server runs
  // them one after another, each as if it had come alone, and stops at the first that fails.
  // FinishStatement() reads every answer; the error state is the failing statement's, or else
  // the last one's.
  bool StartStatements(const std::string& statements);
  void FinishStatement();
  // Sends several statements as StartStatements does and waits for their answers.
  void ExecuteStatements(const std::string& statements);
  // How many statements of the last request of several succeeded, in order: after a failure,
  // the number before the failing one.
  std::size_t statementsSucceeded() const { return statementsSucceeded_; }
  // After statements sent together: whether one before the last drew warnings, which the server
  // lists no more once the next one has run, so warnings() cannot hold them.
  bool warningsUnread() const { return warningsUnread_; }

  // One row per column of the table, in the table's order, in a field named "ColumnName";
  // nothing when the table cannot be described.
  std::shared_ptr<QueryResult> FieldSchema(const std::string& table);
  // Ends the transaction; false when the server did not confirm it, so the transaction's work
  // may be lost (the connection dropped). A failed commit sets the error state; a good one leaves
  // the state of the statement before it, so only this result tells whether the commit held.
  bool Commit();
  // Watches the open transaction (a phase's rows, until its commit or rollback). After a statement
  // that fails while a transaction is open, the connection asks the server whether it still holds
  // one (by the status every answer carries: whether a lock wait timeout ends the transaction is a
  // server setting, so the error alone cannot tell). When it does not, the statement raises
  // TransactionEndedError, and so does every statement and Commit after it until the watch ends:
  // nothing is sent as if the work before were still there. Statements that succeed cost nothing
  // more.
  void watchTransaction(bool watch);

  // After a failed Commit: true when the COMMIT reached the connection but its answer never
  // came (the connection broke on the way), so the server may have kept the work or not; false
  // when the work is certainly not stored (the session was gone before, or the server refused).
  bool commitAnswerLost() const { return commitAnswerLost_; }

  // The AUTO_INCREMENT key of the last row inserted on this connection, as the server gave it;
  // after a multi-row INSERT, the first row's. 0 for a key beyond the signed 64-bit range (only
  // an unsigned column holds one), which no record can name.
  std::int64_t LastInsertKey() const;
  // How many rows the last statement changed.
  std::uint64_t affectedRows() const;

  // The warnings the server gave the statements that went through on this connection since
  // clearWarnings() (a value cut to fit its column, on a server that is not strict): how many,
  // and the first one's text. Notes count only where they say that a value was changed (trailing
  // blanks cut); warnings about the statement's own syntax do not count.
  struct Warnings {
    std::uint64_t count = 0;
    std::string first;
  };
  const Warnings& warnings() const { return warnings_; }
  void clearWarnings() { warnings_ = {}; }
  // Back to an earlier reading of warnings(): the statements since were rolled back, so what
  // they drew is no longer in the database.
  void restoreWarnings(const Warnings& earlier) { warnings_ = earlier; }

  // What the server and the database's tables allow for batches, asked once per connection.
  const BatchSupport& batchSupport();
  // Whether the server runs a prepared statement for many rows at once (ArrayStatement):
  // MariaDB servers do, MySQL servers do not. With useArrays off the connection answers no, and
  // rows go as SQL text as they do to a MySQL server.
  bool takesArrays() const;
  bool useArrays = true;

  bool error() const { return error_; }
  int errorCode() const { return errorCode_; }
  const std::string& errorMessage() const { return errorMessage_; }

  // A text value made safe for a single-quoted SQL string literal, in the connection's character
  // set and SQL mode.
  std::string escape(std::string_view value) const;
  // Appends the value as escape gives it, without a string of its own.
  void appendEscaped(std::string& text, std::string_view value) const;
  // A name made safe between backquotes: every backquote doubled.
  static std::string escapeName(std::string_view name);

 private:
  friend class ArrayStatement;  // prepares its statement on the handle

  // Sends a statement and, unless told to leave it for later, waits for the server's answer;
  // false, with the error state set, when there is no connection or the statement fails.
  enum class Answer { Wait, Later };
  bool send(const std::string& statement, Answer answer = Answer::Wait);
  void recordOutcome();  // error state from the handle after a statement
  void recordAnswer();   // recordOutcome, then drops any rows the statement returned
  void recordFailure(int code, std::string message);
  // Adds the warnings of the statement just answered, given their number as the server counted
  // them (notes included), to warnings().
  void collectWarnings(unsigned serverCount);
  // How many warnings and notes the last statement drew, as the server counts them afterwards.
  std::optional<std::uint64_t> countedWarnings();
  // Whether the server's last answer said that a transaction is open. An error carries no status,
  // so after a failed statement this tells of the answer before it.
  bool transactionOpen() const;
  // Raises TransactionEndedError when the watched transaction has ended.
  void refuseOnceTransactionEnded() const;
  // After a statement that failed with the code and message: raises TransactionEndedError when
  // the watched transaction was open before it and the server holds none any more.
  void checkTransactionAfter(int code, const std::string& message);
  void checkTransactionAfterFailure() { checkTransactionAfter(errorCode_, errorMessage_); }

  MYSQL* handle_ = nullptr;
  bool underway_ = false;
  bool severalStatements_ = false;  // the server takes several statements in one request
  bool warningsUnread_ = false;
  std::size_t statementsSucceeded_ = 0;
  bool commitAnswerLost_ = false;
  bool watchingTransaction_ = false;
  std::optional<std::string> transactionEndedBy_;  // the error with which the server ended it
  // Of the last statement, read with its answer (collecting warnings asks the server again).
  std::uint64_t lastInsertKey_ = 0;
  std::uint64_t affectedRows_ = 0;
  Warnings warnings_;
  std::optional<BatchSupport> batchSupport_;
  bool error_ = false;
  int errorCode_ = 0;
  std::string errorMessage_;
};

}  // namespace vt
