/*
 * Reads a shelf's row by key or by UUID, writes it back, and replaces its rows in `shelftitles`.
 * Save writes the row first so ID holds a key before any entry is built. Entries carry both that
 * ID and the shelf's uuid, but the old entries are deleted by uuid alone.
 */
#include "records/shelf.h"

#include "records/RecordStatements.h"
#include "records/modMain.h"

void shelf::Load() {
  auto& db = modMain::mysql();
  auto result =
      db.Select("SELECT ID, shelfname, uuid FROM `shelves` WHERE ID = " + std::to_string(ID));
  if (!result || result->atEnd()) {
    return;
  }
  // Only the first row is read; the ID column selected with it is not read back.
  result->moveFirst();
  if (result->hasField("shelfname")) {
    ShelfName = result->text("shelfname");
  }
  if (result->hasField("uuid")) {
    uuid = result->text("uuid");
  }
}

void shelf::LoadByUUID(const std::string& shelfUUID) {
  auto& db = modMain::mysql();
  // Load runs only when a row with this UUID was found, and then reads the row with the key just
  // taken.
  if (vt::findRowKey(db, "SELECT ID from `shelves` where uuid = '" + db.escape(shelfUUID) + "'",
                     ID)) {
    Load();
  }
}

bool shelf::Save() {
  a_errormessage.clear();
  auto& db = modMain::mysql();
  // The statements read exactly as written, uneven blanks included: do not tidy them.
  const auto update = [&] {
    return "update `shelves` set uuid='" + db.escape(uuid) + "', shelfname = '" +
           db.escape(ShelfName) + "' WHERE ID = " + std::to_string(ID);
  };
  const auto insert = [&] {
    return "insert into `shelves` (ID,shelfname,uuid) values (NULL,'" + db.escape(ShelfName) +
           "','" + db.escape(uuid) + "')";
  };
  // A failed row write returns before the entries are deleted.
  if (!vt::saveRow(db, ID, update, insert, a_errormessage)) {
    return false;
  }

  return vt::replaceChildRows(
      db, "delete from `shelftitles` where shelfuuid='" + db.escape(uuid) + "'", "shelftitles",
      "INSERT INTO `shelftitles` (shelfid, shelfuuid, titleuuid) VALUES ", titles.size(),
      [&](std::size_t i) {
        // After an INSERT, ID here is the new key that saveRow took, so new entries point at the
        // row just written. Example: a shelf saved with ID 0 that gets key 7 writes
        // (7,'<uuid>','<title>').
        return "(" + std::to_string(ID) + ",'" + db.escape(uuid) + "','" + db.escape(titles[i]) +
               "')";
      },
      a_errormessage);
}

void shelf::AddTitle(const std::string& titleUUID) {
  titles.push_back(titleUUID);
}
