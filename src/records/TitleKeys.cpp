#include "records/TitleKeys.h"

#include "platform/Text.h"
#include "records/MySqlConnection.h"

namespace vt {

namespace {

// Trailing blanks never count in a comparison (the collations pad with blanks).
std::string withoutTrailingBlanks(const std::string& text) {
  auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool isPlainAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) {
      return false;
    }
  }
  return true;
}

}  // namespace

TitleKeys TitleKeys::read(MySqlConnection& db, const std::string& table) {
  TitleKeys keys;
  auto rows = db.Select("SELECT ID, UUID FROM `" + MySqlConnection::escapeName(table) + "`");
  if (!rows) {
    return keys;
  }
  keys.complete_ = true;
  for (; !rows->atEnd(); rows->moveNext()) {
    auto uuid = rows->valueAt(1);
    if (!uuid) {
      continue;  // NULL equals nothing
    }
    if (!isPlainAscii(*uuid)) {
      // Such a value may equal a plain one under an accent-blind collation: only the server
      // can tell.
      keys.complete_ = false;
      keys.byFoldedUuid_.clear();
      return keys;
    }
    keys.add(*uuid, toInt32(toNumber(rows->valueAt(0).value_or("0"))));
  }
  return keys;
}

void TitleKeys::add(const std::string& uuid, std::int32_t id) {
  std::string stored = withoutTrailingBlanks(uuid);
  auto [entry, inserted] = byFoldedUuid_.try_emplace(toUpper(stored));
  if (inserted) {
    entry->second.stored = std::move(stored);
    entry->second.id = id;
    return;
  }
  if (entry->second.stored != stored) {
    entry->second.caseVariants = true;
  }
  if (id < entry->second.id) {
    entry->second.id = id;  // a scan meets the lowest key first
  }
}

TitleKeys::Lookup TitleKeys::find(const std::string& uuid) const {
  if (!complete_ || !isPlainAscii(uuid)) {
    return {Answer::AskServer, 0};
  }
  std::string wanted = withoutTrailingBlanks(uuid);
  auto entry = byFoldedUuid_.find(toUpper(wanted));
  if (entry == byFoldedUuid_.end()) {
    return {Answer::Absent, 0};
  }
  if (entry->second.caseVariants || entry->second.stored != wanted) {
    return {Answer::AskServer, 0};  // whether letter case counts is the collation's
  }
  return {Answer::Known, entry->second.id};
}

void TitleKeys::remember(const std::string& uuid, std::int32_t id) {
  if (complete_ && isPlainAscii(uuid)) {
    add(uuid, id);
  }
}

}  // namespace vt
