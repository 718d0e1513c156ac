/*
 * Holds an in-memory map from a titles table's UUIDs to their keys, filled by read() from one scan
 * and extended by remember(), and find() answers only when its answer must match the server's.
 * UUIDs in the usual form go into byValue_ as 16 bytes together with how their letters were
 * written; any other text goes into byFoldedText_ under its capitals. Each remember() is journaled
 * so that forgetSince can undo it after a rollback, and settleBefore drops journal entries that
 * can no longer be undone. giveUp clears everything, after which every find returns AskServer.
 */
#include "records/TitleKeys.h"

#include <cstring>
#include <optional>

#include "platform/Text.h"
#include "records/MySqlConnection.h"
#include "records/UuidLookup.h"

namespace vt {

namespace {

// Trailing blanks never count in a comparison (the collations pad with blanks).
std::string_view withoutTrailingBlanks(std::string_view text) {
  // Text of blanks alone gives an empty view, and "ab  " gives "ab".
  auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

bool TitleKeys::isPlainAscii(std::string_view text) {
  // Empty text has no byte outside the range, so it counts as plain.
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) {
      return false;
    }
  }
  return true;
}

std::string TitleKeys::folded(std::string_view uuid) {
  return toUpper(withoutTrailingBlanks(uuid));
}

std::size_t TitleKeys::ValueHash::operator()(const Value& value) const {
  std::uint64_t halves[2];
  // The bytes are copied into integers rather than read through a cast. Multiplying the second
  // half before the XOR keeps two equal halves from cancelling to zero.
  std::memcpy(halves, value.data(), sizeof halves);
  return std::hash<std::uint64_t>()(halves[0] ^ (halves[1] * 0x9e3779b97f4a7c15ULL));
}

namespace {

// The 16 bytes of a UUID written 8-4-4-4-12, and how its letters are written.
std::optional<TitleKeys::ParsedUuid> parseUuid(std::string_view text) {
  // Dashes must stand at offsets 8, 13, 18 and 23, and the other 32 characters fill the 16 bytes
  // two digits at a time, high digit first: "0a..." begins with the byte 0x0A. A UUID written with
  // digits only leaves both letter flags false.
  if (text.size() != 36) {
    return std::nullopt;
  }
  TitleKeys::ParsedUuid parsed{};
  int nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') {
        return std::nullopt;
      }
      continue;
    }
    const int digit = hexDigitValue(c);
    if (digit < 0) {
      return std::nullopt;
    }
    parsed.capitals |= c >= 'A' && c <= 'F';
    parsed.small |= c >= 'a' && c <= 'f';
    parsed.value[nibble / 2] = static_cast<std::uint8_t>(parsed.value[nibble / 2] << 4 | digit);
    ++nibble;
  }
  return parsed;
}

}  // namespace

TitleKeys::Letters TitleKeys::lettersOf(const ParsedUuid& uuid) {
  if (uuid.capitals) {
    return uuid.small ? Letters::Mixed : Letters::Capitals;
  }
  return uuid.small ? Letters::Small : Letters::None;
}

TitleKeys TitleKeys::read(MySqlConnection& db, const std::string& table) {
  TitleKeys keys;
  keys.database_ = db.databaseName;
  keys.table_ = table;
  // When the server's own lookup could compare differently, no query runs and the index stays
  // incomplete, so every find asks the server.
  if (!uuidLookup::indexAnswersAsTheServer(db, table)) {
    return keys;
  }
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
                      // Rows are added without a journal entry because the rows read here never
                      // need undoing.
                      keys.add(*row[1], toInt64(row[0].value_or("0")), Journal::Off);
                    });
  // A failed query, or a single value that is not plain, empties whatever partial maps were built.
  keys.complete_ = read && plain;
  if (!keys.complete_) {
    keys.giveUp();
  }
  return keys;
}

bool TitleKeys::readFrom(std::string_view database, std::string_view table) const {
  return database == database_ && table == table_;
}

void TitleKeys::giveUp() {
  complete_ = false;
  byValue_.clear();
  byFoldedText_.clear();
  // Setting journalStart_ to the current mark before clearing the journal keeps mark() from moving
  // back, so no mark handed out earlier is reused.
  journalStart_ = mark();
  journal_.clear();
}

void TitleKeys::add(std::string_view uuid, std::int64_t id, Journal journal) {
  const std::string_view stored = withoutTrailingBlanks(uuid);
  if (auto parsed = parseUuid(stored)) {
    const Letters letters = lettersOf(*parsed);
    // For an entry that already exists, the journal records it as it was before this change; for a
    // new one it records only that the key did not exist, so undo erases it.
    auto [found, inserted] = byValue_.try_emplace(parsed->value);
    Entry& entry = found->second;
    if (journal == Journal::On) {
      journal_.push_back({parsed->value, !inserted, {entry, {}}});
    }
    if (inserted) {
      entry.id = id;
      entry.letters = letters;
      return;
    }
    // Two Mixed spellings can differ in case (for example "aB" and "Ab"), so Mixed always counts
    // as a case variant.
    if (entry.letters != letters || letters == Letters::Mixed) {
      entry.caseVariants = true;
    }
    if (id < entry.id) {
      entry.id = id;  // a scan meets the lowest key first
    }
    return;
  }
  // Text that is already in capitals is its own key, so storedIfOtherCase stays empty. For "abc",
  // the key is "ABC" and the stored text is "abc"; a later "ABC" then differs from it and marks
  // caseVariants.
  std::string folded = toUpper(stored);
  const bool inCapitals = folded == stored;
  auto [entry, inserted] = byFoldedText_.try_emplace(std::move(folded));
  TextEntry& text = entry->second;
  if (journal == Journal::On) {
    journal_.push_back({entry->first, !inserted, text});
  }
  if (inserted) {
    text.id = id;
    text.letters = Letters::Capitals;
    if (!inCapitals) {
      text.storedIfOtherCase = std::string(stored);
    }
    return;
  }
  const std::string_view first =
      text.storedIfOtherCase.empty() ? std::string_view(entry->first) : text.storedIfOtherCase;
  if (first != stored) {
    text.caseVariants = true;
  }
  if (id < text.id) {
    text.id = id;
  }
}

TitleKeys::Lookup TitleKeys::find(std::string_view uuid) const {
  if (!complete_ || !isPlainAscii(uuid)) {
    return {Answer::AskServer, 0};
  }
  // A value that is not found is Absent, because a complete index holds every row. A value that is
  // found is Known only when one letter case was stored and the request uses that same case: small
  // letters stored and capitals asked for gives AskServer, since the collation decides.
  const std::string_view wanted = withoutTrailingBlanks(uuid);
  if (auto parsed = parseUuid(wanted)) {
    const Letters letters = parsed->capitals ? (parsed->small ? Letters::Mixed : Letters::Capitals)
                                             : (parsed->small ? Letters::Small : Letters::None);
    auto found = byValue_.find(parsed->value);
    if (found == byValue_.end()) {
      return {Answer::Absent, 0};
    }
    // Whether letter case counts is the collation's: the index answers only for the same text.
    const Entry& entry = found->second;
    if (entry.caseVariants || entry.letters != letters || letters == Letters::Mixed) {
      return {Answer::AskServer, 0};
    }
    return {Answer::Known, entry.id};
  }
  // Trailing blanks are removed before folding, so "abc " finds the entry for "abc".
  auto found = byFoldedText_.find(toUpper(wanted));
  if (found == byFoldedText_.end()) {
    return {Answer::Absent, 0};
  }
  const TextEntry& text = found->second;
  const std::string_view stored =
      text.storedIfOtherCase.empty() ? std::string_view(found->first) : text.storedIfOtherCase;
  if (text.caseVariants || stored != wanted) {
    return {Answer::AskServer, 0};
  }
  return {Answer::Known, text.id};
}

void TitleKeys::remember(std::string_view uuid, std::int64_t id) {
  if (!complete_) {
    return;
  }
  if (!isPlainAscii(uuid)) {
    // It may equal a plain UUID under an accent-blind collation: from now on only the server can
    // tell, as for a table that holds such a value when the index is read.
    giveUp();
    return;
  }
  add(uuid, id, Journal::On);
}

void TitleKeys::forgetSince(Mark mark) {
  if (!complete_) {
    return;
  }
  // Undo records before journalStart_ were dropped by settleBefore. With journalStart_ 5 and three
  // entries, the mark is 8, and forgetSince(6) undoes the last two, latest first, so repeated
  // changes to one key are restored in reverse order.
  if (mark < journalStart_) {
    giveUp();  // what it takes to forget is gone: better no answers than wrong ones
    return;
  }
  while (this->mark() > mark) {
    undo(journal_.back());
    journal_.pop_back();
  }
}

void TitleKeys::settleBefore(Mark mark) {
  // With journalStart_ 5, settleBefore(7) drops two entries and leaves journalStart_ at 7, while
  // mark() stays the same.
  while (!journal_.empty() && journalStart_ < mark) {
    journal_.pop_front();
    ++journalStart_;
  }
}

void TitleKeys::undo(const Undo& undo) {
  if (const Value* value = std::get_if<Value>(&undo.key)) {
    // Only the Entry part of before is restored in byValue_, since text entries live in
    // byFoldedText_.
    if (undo.existed) {
      byValue_[*value] = undo.before;
    } else {
      byValue_.erase(*value);
    }
    return;
  }
  const std::string& text = std::get<std::string>(undo.key);
  if (undo.existed) {
    byFoldedText_[text] = undo.before;
  } else {
    byFoldedText_.erase(text);
  }
}

}  // namespace vt
