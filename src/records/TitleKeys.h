#pragma once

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
  // A row inserted after the index was read.
  void remember(std::string_view uuid, std::int32_t id);

 private:
  // Held under the UUID in capitals, trailing blanks removed; a library's UUIDs are in capitals
  // already, so most entries hold no second text.
  struct Entry {
    std::int32_t id = 0;            // the first row's key, as the server would return it
    bool caseVariants = false;      // stored in more than one letter case
    std::string storedIfOtherCase;  // the UUID as stored, when it is not in capitals
  };

  void add(std::string_view uuid, std::int32_t id);

  bool complete_ = false;
  std::unordered_map<std::string, Entry> byFoldedUuid_;
};

}  // namespace vt
