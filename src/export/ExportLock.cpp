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

std::string ExportLock::nameFor(const std::string& databaseName) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hashOf(databaseName)));
  return std::string("vellumtide-export-") + hex;
}

ExportLock::ExportLock(std::shared_ptr<MySqlConnection> connection, const std::string& databaseName)
    : connection_(std::move(connection)), name_(nameFor(databaseName)) {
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
