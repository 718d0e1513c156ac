#pragma once

#include <QCheckBox>
#include <string>
#include <vector>

#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/ExportDatabase.h"
#include "support/StoreBuilder.h"

namespace vt::test {

// A run of Export to DB into a test database that already has all five tables, with every
// phase off until a test turns it on.
class ExportRunFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    clearFlags();
    window->control<QCheckBox>("cbShelves").setChecked(false);
    window->control<QCheckBox>("cbLoans").setChecked(false);
    if (!mySqlSettings()) {
      return;  // the test's VT_REQUIRE_MYSQL reports it
    }
    useServer(db.name());
    createExportTables(db, "titles");
  }

  void checkShelves(bool on) { window->control<QCheckBox>("cbShelves").setChecked(on); }
  void checkLoans(bool on) { window->control<QCheckBox>("cbLoans").setChecked(on); }

  // A store of the book "A", on the shelf "Shelf" and lent to one borrower, and then the given
  // titles; shelves, loans and books exported.
  void useStore(const std::vector<StoreTitle>& moreTitles = {}) {
    StoreBuilder store;
    const int book = store.addTitle({.type = "Book", .title = "A", .uuid = "UUID-A"});
    for (const StoreTitle& title : moreTitles) {
      store.addTitle(title);
    }
    store.addShelf("Shelf", "SHELF-1", {book});
    store.addLoan(store.addPerson("uid-1"), book, 1.0);
    useLibrary(store.write(dir / "store.sqlite"));
    checkLoans(true);
    checkShelves(true);
    modMain::blExportBooks = true;
  }

  std::string count(const std::string& table) const {
    return db.scalar("SELECT COUNT(*) FROM `" + table + "`");
  }
  // The rows of borrowers, loans, shelves, shelf entries and titles.
  std::vector<std::string> stored() const {
    return {count("borrowers"), count("loans"), count("shelves"), count("shelftitles"),
            count("titles")};
  }

  TestDatabase db;
};

}  // namespace vt::test
