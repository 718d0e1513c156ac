#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One shelf of the library on its way into MySQL: its row in `shelves` and one row in
// `shelftitles` per title on it. Every statement runs on modMain::deliciouslibraryDB; without a
// connection each operation raises vt::AbsentObjectError.
class shelf {
 public:
  std::int64_t ID = 0;  // key of the row in `shelves`; 0 while there is none
  std::string ShelfName;
  std::vector<std::string> titles;  // UUIDs of the titles on the shelf, in the order added
  std::string uuid;                 // the shelf's UUID in the store
  std::string a_errormessage;       // the server's message of the last failed Save

  // Reads ShelfName and uuid from the row with this ID; no row or a failed query changes
  // nothing.
  void Load();
  // Takes ID from the first row with this UUID and loads it. No row keeps ID; a failed query
  // sets it to 0, so that Save inserts.
  void LoadByUUID(const std::string& shelfUUID);
  // Writes the row (UPDATE when ID is set, else INSERT and take the new key), then replaces the
  // shelf's entries as one unit. False at the first failed statement, with the message in
  // a_errormessage: the row written stays, and entries that could not all be replaced stay as
  // they were.
  bool Save();
  // Appends a title's UUID; duplicates are kept.
  void AddTitle(const std::string& titleUUID);
};
