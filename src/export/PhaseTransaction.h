#pragma once

#include <stdexcept>
#include <string>

namespace vt {

class MySqlConnection;

// A phase of Export to DB that the server did not store: its commit failed (the connection
// dropped, or the server closed it while a question waited for its answer), or the server rolled
// the whole phase back with a failed statement (a deadlock, say). The server kept none of the
// phase's rows, or, when the connection broke after the COMMIT went out, nobody knows whether it
// did; the run ends. Its text is the message that tells the user which.
class PhaseNotStoredError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rows one phase of Export to DB writes, as one transaction (the connection runs with
// autocommit off): rolled back when the object goes without a good commit, so a phase left by an
// error stores nothing and no later commit on the connection can make its rows stick. While it is
// open, the connection watches it: a statement after which the server holds it no more raises
// TransactionEndedError, and nothing more is sent in it. Nothing is thrown from the destructor.
class PhaseTransaction {
 public:
  // What names the rows in the message of a failed commit: "shelves", "Movie titles", ...
  PhaseTransaction(MySqlConnection& connection, std::string what);
  ~PhaseTransaction();
  PhaseTransaction(const PhaseTransaction&) = delete;
  PhaseTransaction& operator=(const PhaseTransaction&) = delete;

  // Commits the rows. A failed commit raises PhaseNotStoredError with the connection's error.
  void commit();
  // The error that says that none of the rows was stored, for the server's reason.
  PhaseNotStoredError notStored(const std::string& reason) const;

 private:
  MySqlConnection& connection_;
  std::string what_;
  bool committed_ = false;
};

}  // namespace vt
