#include "export/SettingsChecks.h"

#include <algorithm>
#include <string_view>

#include "records/modMain.h"

namespace vt {

namespace {

bool holdsControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

std::optional<std::string> namesWithControlCharacters() {
  if (holdsControlCharacter(modMain::mysqlDBName)) {
    return "The MySQL database name holds a line break or another control character!";
  }
  if (holdsControlCharacter(modMain::mysqlTable)) {
    return "The MySQL table name holds a line break or another control character!";
  }
  return std::nullopt;
}

}  // namespace vt
