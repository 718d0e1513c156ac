#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/QueryResult.h"

struct sqlite3;

namespace vt {

class StatementCache;

// A read-only connection to a Delicious Library store (SQLite). Values that a statement needs
// are bound as parameters ("?"), never spliced into its text. Releasing the last reference
// closes it; results still held keep the file open until they are released too.
class StoreConnection {
 public:
  StoreConnection() = default;
  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;

  std::filesystem::path databaseFile;

  // Opens databaseFile read-only; false when it cannot be opened.
  bool Connect();
  bool isConnected() const { return db_ != nullptr; }

  // The rows of a statement, each parameter bound as text in order; nothing when the statement
  // cannot run (errorMessage() then says why, such as "no such table: ZLOAN").
  std::shared_ptr<QueryResult> Select(const std::string& statement,
                                      const std::vector<std::string>& parameters = {});

  const std::string& errorMessage() const { return errorMessage_; }

 private:
  // The open store and its prepared statements, kept for the next Select of the same text:
  // an export runs the same few statements once per title.
  std::shared_ptr<StatementCache> db_;
  std::string errorMessage_;
};

}  // namespace vt
