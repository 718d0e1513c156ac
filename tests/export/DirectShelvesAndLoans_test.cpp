// Shelf entries and loans go into MySQL several to a statement; one that the server refuses
// fails its shelf's or borrower's save with the server's error after the entries before it are
// written, and asks the usual question once: Yes goes on with the next shelf or borrower, No
// ends the phase, which keeps what it wrote.
#include <gtest/gtest.h>

#include "export/ExportRunFixture.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

const std::string kTooLongUuid(60, 'L');  // titleuuid and mediauuid hold 50

class ShelvesAndLoansTest : public ExportRunFixture {
 protected:
  // Six titles, the third with a UUID too long for the side tables; the shelf "Alpha" and the
  // borrower "uid-1" have all six in order, "Beta" and "uid-2" two others.
  void useStore() {
    StoreBuilder store;
    std::vector<int> six;
    for (int i = 1; i <= 6; ++i) {
      six.push_back(store.addTitle({.type = "Book",
                                    .title = "Book " + std::to_string(i),
                                    .uuid = i == 3 ? kTooLongUuid : "T-" + std::to_string(i)}));
    }
    const int seventh = store.addTitle({.type = "Book", .title = "Book 7", .uuid = "T-7"});
    const int eighth = store.addTitle({.type = "Book", .title = "Book 8", .uuid = "T-8"});
    store.addShelf("Alpha", "SHELF-A", six);
    store.addShelf("Beta", "SHELF-B", {seventh, eighth});
    const int first = store.addPerson("uid-1");
    for (int title : six) {
      store.addLoan(first, title, 1.0);
    }
    const int second = store.addPerson("uid-2");
    store.addLoan(second, seventh, 1.0);
    store.addLoan(second, eighth, 1.0);
    useLibrary(store.write(dir / "store.sqlite"));
  }
};

TEST_F(ShelvesAndLoansTest, ARefusedEntryFailsItsSaveAfterTheEntriesBeforeIt) {
  VT_REQUIRE_MYSQL();
  useStore();
  struct Case {
    bool loans;
    bool answer;
    Strings statuses;
    Strings records;  // shelves by UUID, or borrowers by identifier
    Strings entries;  // shelf entries or loans, by their owner and title
    const char* column;
  };
  const Case cases[] = {
      {false,
       true,
       {"Status: Processing shelves...", "Status: Processing shelves... 2",
        "Status: Processing shelves... 3", "Status: helf processing complete!", "Status: Done."},
       {"SHELF-A", "SHELF-B"},
       {"SHELF-A|T-1", "SHELF-A|T-2", "SHELF-B|T-7", "SHELF-B|T-8"},
       "titleuuid"},
      {false,
       false,
       {"Status: Processing shelves...", "Status: helf processing complete!", "Status: Done."},
       {"SHELF-A"},
       {"SHELF-A|T-1", "SHELF-A|T-2"},
       "titleuuid"},
      {true,
       true,
       {"Status: Processing borrowers and loans...", "Status: Processing borrowers and loans... 2",
        "Status: Processing borrowers and loans... 3",
        "Status: Borrower and loan processing complete!", "Status: Done."},
       {"uid-1", "uid-2"},
       {"uid-1|T-1", "uid-1|T-2", "uid-2|T-7", "uid-2|T-8"},
       "mediauuid"},
      {true,
       false,
       {"Status: Processing borrowers and loans...",
        "Status: Borrower and loan processing complete!", "Status: Done."},
       {"uid-1"},
       {"uid-1|T-1", "uid-1|T-2"},
       "mediauuid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.loans ? "loans" : "shelves") + (c.answer ? ", Yes" : ", No"));
    emptyTables(db, std::nullopt);
    checkLoans(c.loans);
    checkShelves(!c.loans);
    dialogs->answers = {c.answer};
    dialogs->questions.clear();
    statuses.clear();

    window->DoExport();

    EXPECT_EQ(dialogs->questions,
              Strings{"There was an error saving the item. Data too long for "
                      "column '" +
                      std::string(c.column) + "' at row 1 Do you want to continue?"});
    EXPECT_EQ(statuses, c.statuses);
    if (c.loans) {
      EXPECT_EQ(db.rows("SELECT abuniqueid FROM borrowers ORDER BY id"), c.records);
      EXPECT_EQ(db.rows("SELECT borrowerid, mediauuid FROM loans ORDER BY id"), c.entries);
    } else {
      EXPECT_EQ(db.rows("SELECT uuid FROM shelves ORDER BY id"), c.records);
      EXPECT_EQ(db.rows("SELECT s.uuid, t.titleuuid FROM shelftitles t JOIN shelves s ON s.id = "
                        "t.shelfid ORDER BY s.uuid, t.titleuuid"),
                c.entries)
          << "each entry under its shelf's key";
    }
  }
}

}  // namespace
}  // namespace vt::test
