#pragma once

#include <memory>
#include <string>

namespace vt {

class MySqlConnection;

// The MySQL named lock that lets one Export to DB at a time write into a database, whichever
// process or machine runs it: two exports at once would both insert every title, shelf and
// borrower. It is taken per database, since the shelves and borrowers tables serve every titles
// table in it, and names the database as the server does: `Lib` and `lib` share one lock where
// they are one database. The lock belongs to the session of the export's connection; it is released
// when the object goes, or by the server when the session ends.
class ExportLock {
 public:
  enum class Outcome {
    Taken,
    HeldElsewhere,  // another session holds it
    Failed,         // the server could not be asked; errorMessage() tells why
  };

  // Tries once, without waiting.
  ExportLock(std::shared_ptr<MySqlConnection> connection, const std::string& databaseName);
  ~ExportLock();
  ExportLock(const ExportLock&) = delete;
  ExportLock& operator=(const ExportLock&) = delete;

  Outcome outcome() const { return outcome_; }
  const std::string& errorMessage() const { return errorMessage_; }

  // The lock's name for a database, given its name as the server compares names (in lower case
  // where the server ignores letter case): a fixed prefix and a hash of the name, well within the
  // server's limit of 64 characters for any database name.
  static std::string nameFor(const std::string& comparedName);

 private:
  std::shared_ptr<MySqlConnection> connection_;
  std::string name_;
  Outcome outcome_ = Outcome::Failed;
  std::string errorMessage_;
};

}  // namespace vt
