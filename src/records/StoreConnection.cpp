#include "records/StoreConnection.h"

#include <sqlite3.h>

#include "platform/Errors.h"

namespace vt {

namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Rows are stepped one at a time, so a large store is never held in memory whole. The row
// count is found by a separate pass over the same statement.
class StoreResult final : public QueryResult {
 public:
  StoreResult(std::shared_ptr<sqlite3> db, StatementHandle statement)
      : db_(std::move(db)), statement_(std::move(statement)) {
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

  void moveFirst() override {
    sqlite3_reset(statement_.get());
    position_ = 0;
    step();
  }

  std::int64_t rowCount() override {
    if (rowCount_ < 0) {
      const std::int64_t current = position_;
      const bool wasAtEnd = !hasRow_;
      sqlite3_reset(statement_.get());
      std::int64_t count = 0;
      while (sqlite3_step(statement_.get()) == SQLITE_ROW) {
        ++count;
      }
      rowCount_ = count;
      sqlite3_reset(statement_.get());
      position_ = 0;
      step();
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
  void step() { hasRow_ = sqlite3_step(statement_.get()) == SQLITE_ROW; }

  std::shared_ptr<sqlite3> db_;  // keeps the connection open while the result lives
  StatementHandle statement_;
  std::vector<std::string> columns_;
  bool hasRow_ = false;
  std::int64_t position_ = 0;
  std::int64_t rowCount_ = -1;
};

}  // namespace

bool StoreConnection::Connect() {
  db_.reset();
  sqlite3* raw = nullptr;
  const int status = sqlite3_open_v2(databaseFile.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::shared_ptr<sqlite3> db(raw, sqlite3_close_v2);
  if (status != SQLITE_OK) {
    errorMessage_ = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(status);
    return false;
  }
  sqlite3_busy_timeout(raw, 2000);
  errorMessage_.clear();
  db_ = std::move(db);
  return true;
}

std::shared_ptr<QueryResult> StoreConnection::Select(const std::string& statement,
                                                     const std::vector<std::string>& parameters) {
  if (!db_) {
    errorMessage_ = "The library store is not open";
    return nullptr;
  }
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_.get(), statement.c_str(), static_cast<int>(statement.size()), &raw,
                         nullptr) != SQLITE_OK) {
    errorMessage_ = sqlite3_errmsg(db_.get());
    sqlite3_finalize(raw);
    return nullptr;
  }
  StatementHandle prepared(raw);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    sqlite3_bind_text(raw, static_cast<int>(i + 1), parameters[i].data(),
                      static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
  }
  errorMessage_.clear();
  return std::make_shared<StoreResult>(db_, std::move(prepared));
}

}  // namespace vt
