/*
 * Builds, empties and checks the export's tables and lock in a test database, using the export's
 * own schema statements and lock name.
 */
#include "support/ExportDatabase.h"

#include <gtest/gtest.h>

#include "export/ExportLock.h"
#include "export/SchemaStatements.h"

namespace vt::test {

void createExportTables(const TestDatabase& db, const std::optional<std::string>& titlesTable) {
  // Without a titles table name, only the four side tables are created.
  if (titlesTable) {
    db.exec(schema::createTitlesTable(db.name(), *titlesTable));
  }
  for (const char* table : {schema::kCreateShelves, schema::kCreateShelfTitles,
                            schema::kCreateBorrowers, schema::kCreateLoans}) {
    db.exec(table);
  }
}

void emptyTables(const TestDatabase& db, const std::optional<std::string>& titlesTable) {
  for (const char* table : {"shelves", "shelftitles", "borrowers", "loans"}) {
    db.exec(std::string("DELETE FROM `") + table + "`");
  }
  if (titlesTable) {
    db.exec("DELETE FROM `" + *titlesTable + "`");
  }
}

void expectExportLockFreed(const TestDatabase& db) {
  const std::string lock = ExportLock::nameFor(db.name());
  // GET_LOCK gives 1 once it gets the lock within 30 seconds, and RELEASE_LOCK gives 1 when it
  // frees it. A sum of "2" therefore means this session took the lock and gave it back.
  EXPECT_EQ(db.scalar("SELECT GET_LOCK('" + lock + "', 30) + RELEASE_LOCK('" + lock + "')"), "2");
}

}  // namespace vt::test
