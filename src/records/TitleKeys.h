#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vt {

class MySqlConnection;

// The keys of the titles table by UUID, read with one query. The table has no index on its UUID
// column, so asking the server for each title of a large library scans the whole table once per
// title; a run asks this index instead. It answers only where the server's answer is certain
// whatever the column's collation: for UUIDs of plain printable ASCII, found exactly or not at
// all. Everything else (letters that differ only in case, other characters, a table it could
// not read) is left to the server.
class TitleKeys {
 public:
  enum class Answer { Absent, Known, AskServer };
  struct Lookup {
    Answer answer;
    std::int32_t id;
  };

  // Every (ID, UUID) of the table; an index that always answers AskServer when the query fails.
  static TitleKeys read(MySqlConnection& db, const std::string& table);

  Lookup find(std::string_view uuid) const;
  // A row inserted after the index was read. A UUID of other characters than plain ASCII
  // leaves every later answer to the server.
  void remember(std::string_view uuid, std::int32_t id);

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
    std::int32_t id = 0;  // the first row's key, as the server would return it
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

  void add(std::string_view uuid, std::int32_t id);
  static Letters lettersOf(const ParsedUuid& uuid);

  bool complete_ = false;
  std::unordered_map<Value, Entry, ValueHash> byValue_;
  std::unordered_map<std::string, TextEntry> byFoldedText_;
};

}  // namespace vt
