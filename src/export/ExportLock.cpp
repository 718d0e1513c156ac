#include "export/ExportLock.h"

#include <cstdint>
#include <cstdio>

#include "records/MySqlConnection.h"

namespace vt {

namespace {

// FNV-1a over the name's bytes: the same in every process, whatever the name holds.
std::uint64_t hashOf(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string ExportLock::nameFor(const std::string& comparedName) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hashOf(comparedName)));
  return std::string("vellumtide-export-") + hex;
}

ExportLock::ExportLock(std::shared_ptr<MySqlConnection> connection, const std::string& databaseName)
    : connection_(std::move(connection)) {
  // Where the server ignores letter case in names (lower_case_table_names 1 or 2), `Lib` and
  // `lib` are one database: the server folds the name as it folds names it compares.
  const std::string quoted = "'" + connection_->escape(databaseName) + "'";
  auto compared = connection_->Select("SELECT IF(@@lower_case_table_names = 0, " + quoted +
                                      ", LOWER(" + quoted + "))");
  if (!compared || compared->atEnd() || !compared->valueAt(0)) {
    errorMessage_ =
        compared ? "The server could not compare the database name" : connection_->errorMessage();
    return;
  }
  name_ = nameFor(*compared->valueAt(0));
  auto answer = connection_->Select("SELECT GET_LOCK('" + name_ + "', 0)");
  if (!answer || answer->atEnd()) {
    errorMessage_ = connection_->errorMessage();
    return;
  }
  const auto taken = answer->valueAt(0);
  if (!taken) {
    errorMessage_ = "The server could not take the lock";
    return;
  }
  outcome_ = *taken == "1" ? Outcome::Taken : Outcome::HeldElsewhere;
}

ExportLock::~ExportLock() {
  if (outcome_ == Outcome::Taken) {
    connection_->Execute("DO RELEASE_LOCK('" + name_ + "')");
  }
}

}  // namespace vt
