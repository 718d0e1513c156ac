#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace vt {

class MySqlConnection;

// The keys of one titles table by UUID, read with one query. The table has no index on its UUID
// column, so asking the server for each title of a large library scans the whole table once per
// title; a run asks this index instead. It answers only where its answer is the server's own
// (uuidLookup::indexAnswersAsTheServer: an InnoDB table without triggers met in ascending key
// order, a UUID collation known to compare as the index does), and there only for UUIDs of plain
// printable ASCII, found exactly or not at all. Everything else (letters that differ only in case,
// other characters, a table it could not read) is left to the server.
class TitleKeys {
 public:
  enum class Answer { Absent, Known, AskServer };
  struct Lookup {
    Answer answer;
    std::int64_t id;
  };

  // Every (ID, UUID) of the table in the connection's database; an index that always answers
  // AskServer when the query fails or the server's lookup answers otherwise.
  static TitleKeys read(MySqlConnection& db, const std::string& table);
  // Whether the index was read from this database and table: it answers for no other.
  bool readFrom(std::string_view database, std::string_view table) const;

  Lookup find(std::string_view uuid) const;
  // A row inserted after the index was read, under its UUID as the server stored it. A UUID of
  // other characters than plain ASCII leaves every later answer to the server.
  void remember(std::string_view uuid, std::int64_t id);
  // Whether the index gives any answer but AskServer (what it remembers counts only then).
  bool answers() const { return complete_; }
  // From now on every answer is the server's.
  void giveUp();

  // A point in what the index has remembered. Rows rolled back on the server are forgotten
  // again: forgetSince(mark) undoes every remember() after the mark. What lies before
  // settleBefore(mark) can no longer be forgotten, and the index stops keeping what that takes.
  using Mark = std::uint64_t;
  Mark mark() const { return journalStart_ + journal_.size(); }
  void forgetSince(Mark mark);
  void settleBefore(Mark mark);

  // Whether every byte is printable ASCII (blank to tilde): the index answers only for such UUIDs.
  static bool isPlainAscii(std::string_view text);
  // A UUID as the titles table compares it, as far as letter case and trailing blanks go: in
  // capitals, without trailing blanks.
  static std::string folded(std::string_view uuid);

  // A UUID in its usual form (8-4-4-4-12 hexadecimal digits): its 16 bytes, and whether its
  // letters are capitals, small letters, or both.
  struct ParsedUuid {
    std::array<std::uint8_t, 16> value;
    bool capitals = false;
    bool small = false;
  };

 private:
  // How the letters of a UUID are written; two texts of one value are the same text when both
  // are in capitals, both in small letters, or neither has letters.
  enum class Letters : std::uint8_t { None, Capitals, Small, Mixed };

  struct Entry {
    std::int64_t id = 0;  // the first row's key, as the server would return it
    Letters letters = Letters::None;
    bool caseVariants = false;  // stored in more than one letter case
  };

  // A UUID in its usual form (8-4-4-4-12 hexadecimal digits) is held as its 16 bytes, which
  // keeps the index small for large libraries; any other text under its capitals.
  using Value = std::array<std::uint8_t, 16>;
  struct ValueHash {
    std::size_t operator()(const Value& value) const;
  };

  // Any other text, under its capitals, with the text as stored when that is not in capitals.
  struct TextEntry : Entry {
    std::string storedIfOtherCase;
  };

  // An entry as it was before a remember() changed it.
  struct Undo {
    std::variant<Value, std::string> key;  // in byValue_, or in byFoldedText_
    bool existed = false;                  // or the remember() made it
    TextEntry before;
  };

  enum class Journal { Off, On };
  void add(std::string_view uuid, std::int64_t id, Journal journal);
  void undo(const Undo& undo);
  static Letters lettersOf(const ParsedUuid& uuid);

  std::string database_;
  std::string table_;
  bool complete_ = false;
  std::unordered_map<Value, Entry, ValueHash> byValue_;
  std::unordered_map<std::string, TextEntry> byFoldedText_;
  std::deque<Undo> journal_;  // since the last settleBefore(), the latest last
  Mark journalStart_ = 0;     // the mark of its first entry
};

}  // namespace vt
