#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/QueryResult.h"
#include "records/StoreError.h"

struct sqlite3;

namespace vt {

class StatementCache;

// The store file could not be read: a damaged page, an I/O error, or a lock that another
// program holds past the busy timeout. The message names the file and SQLite's error. It ends
// the run like any other error that escapes it; it never reads as "no more rows".
class StoreReadError : public StoreError {
 public:
  using StoreError::StoreError;
};

// A read-only connection to a Delicious Library store (SQLite). Values that a statement needs
// are bound as parameters ("?"), never spliced into its text. Releasing the last reference
// closes it; results still held keep the file open until they are released too.
class StoreConnection {
 public:
  StoreConnection() = default;
  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;

  std::filesystem::path databaseFile;
  // How long a read waits for a lock that another program holds on the file before it fails.
  // Set before Connect.
  std::chrono::milliseconds busyTimeout{2000};

  // Opens databaseFile read-only; false when it cannot be opened, and errorMessage() names the
  // file and why ("... is not a regular file", "... cannot be opened: Permission denied"). Only a
  // regular file (or a link to one) is opened: a FIFO or a device would block in open() or is no
  // store.
  bool Connect();
  bool isConnected() const { return db_ != nullptr; }

  // The rows of a statement, each parameter bound as text in order; nothing when the statement
  // cannot run on this file (errorMessage() then says why, such as "no such table: ZLOAN" or
  // "file is not a database"). A file that cannot be read is a StoreReadError, here or while
  // the result's rows are read or counted.
  std::shared_ptr<QueryResult> Select(const std::string& statement,
                                      const std::vector<std::string>& parameters = {});

  const std::string& errorMessage() const { return errorMessage_; }

  // Checks the whole file as SQLite's integrity_check does (every page, and every index against
  // its table), and that it ends on a whole page, since a damaged page, a wrong index entry or a
  // file cut short can make a query return fewer rows, other rows or cut values without an
  // error. A damaged file raises StoreReadError naming the file and the first problem found; a
  // file that is no database at all passes, for the statements that need the store to say what
  // is missing.
  void checkIntegrity();

 private:
  // Why the open file is shorter than its last page, or nothing.
  std::optional<std::string> cutShort();

  // The open store and its prepared statements, kept for the next Select of the same text:
  // an export runs the same few statements once per title.
  std::shared_ptr<StatementCache> db_;
  std::string errorMessage_;
};

// The rows of a statement that the export needs: a store that cannot run it is not a Delicious
// Library 2 store, or lacks a table or column the statement reads, which is a StoreError whose
// message names the file and what is missing.
std::shared_ptr<QueryResult> selectFromStore(StoreConnection& store, const std::string& statement,
                                             const std::vector<std::string>& parameters = {});

}  // namespace vt
