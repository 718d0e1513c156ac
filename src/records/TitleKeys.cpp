#include "records/TitleKeys.h"

#include "platform/Text.h"
#include "records/MySqlConnection.h"

namespace vt {

namespace {

// Trailing blanks never count in a comparison (the collations pad with blanks).
std::string_view withoutTrailingBlanks(std::string_view text) {
  auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool isPlainAscii(std::string_view text) {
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
  bool plain = true;
  const bool read =
      db.ForEachRow("SELECT ID, UUID FROM `" + MySqlConnection::escapeName(table) + "`",
                    [&](const std::vector<std::optional<std::string_view>>& row) {
                      if (!plain || !row[1]) {
                        return;  // NULL equals nothing
                      }
                      if (!isPlainAscii(*row[1])) {
                        // Such a value may equal a plain one under an accent-blind collation: only
                        // the server can tell.
                        plain = false;
                        return;
                      }
                      keys.add(*row[1], toInt32(toNumber(row[0].value_or("0"))));
                    });
  keys.complete_ = read && plain;
  if (!keys.complete_) {
    keys.byFoldedUuid_.clear();
  }
  return keys;
}

void TitleKeys::add(std::string_view uuid, std::int32_t id) {
  const std::string_view stored = withoutTrailingBlanks(uuid);
  std::string folded = toUpper(stored);
  const bool inCapitals = folded == stored;
  auto [entry, inserted] = byFoldedUuid_.try_emplace(std::move(folded));
  Entry& e = entry->second;
  if (inserted) {
    e.id = id;
    if (!inCapitals) {
      e.storedIfOtherCase = std::string(stored);
    }
    return;
  }
  const std::string_view first = e.storedIfOtherCase.empty()
                                     ? std::string_view(entry->first)
                                     : std::string_view(e.storedIfOtherCase);
  if (first != stored) {
    e.caseVariants = true;
  }
  if (id < e.id) {
    e.id = id;  // a scan meets the lowest key first
  }
}

TitleKeys::Lookup TitleKeys::find(std::string_view uuid) const {
  if (!complete_ || !isPlainAscii(uuid)) {
    return {Answer::AskServer, 0};
  }
  const std::string_view wanted = withoutTrailingBlanks(uuid);
  auto entry = byFoldedUuid_.find(toUpper(wanted));
  if (entry == byFoldedUuid_.end()) {
    return {Answer::Absent, 0};
  }
  const Entry& e = entry->second;
  const std::string_view stored = e.storedIfOtherCase.empty()
                                      ? std::string_view(entry->first)
                                      : std::string_view(e.storedIfOtherCase);
  if (e.caseVariants || stored != wanted) {
    return {Answer::AskServer, 0};  // whether letter case counts is the collation's
  }
  return {Answer::Known, e.id};
}

void TitleKeys::remember(std::string_view uuid, std::int32_t id) {
  if (complete_ && isPlainAscii(uuid)) {
    add(uuid, id);
  }
}

}  // namespace vt
