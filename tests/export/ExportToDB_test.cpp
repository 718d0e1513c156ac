// A whole Export to DB of a store that has everything the export reads, and a second export of
// the same store that updates what the first one wrote.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QProgressBar>
#include <QTreeWidget>
#include <map>

#include "export/ThrowawayServer.h"
#include "platform/AddressBook.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/StoreBuilder.h"
#include "support/TimeZoneGuard.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

// The explicit length of 16 (4 + 6 + 1 + 5 bytes) keeps the NUL byte and the five bytes after it;
// a copy that stops at a NUL would fail the cover comparison.
const std::string kAlienCover = std::string("\xFF\xD8\xFF\xE0 alien\0cover", 16);
const std::string kDuneCover = "\xFF\xD8 dune";

// Every title type is on, both the shelves and loans boxes are checked, covers go to a fresh
// images folder, and the address book holds cards for uid-ada, uid-twice and uid-other but none
// for uid-nobody.
class ExportToDBTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    clearFlags();
    modMain::blExportMovies = modMain::blExportBooks = modMain::blExportAlbums = true;
    modMain::blExportGames = modMain::blExportSoftware = modMain::blExportGadgets = true;
    modMain::blExportToys = modMain::blExportTools = modMain::blExportImages = true;
    window->control<QCheckBox>("cbShelves").setChecked(true);
    window->control<QCheckBox>("cbLoans").setChecked(true);
    std::filesystem::create_directories(dir / "images");
    modMain::ImageExportDir = dir / "images";
    modMain::ImageExportDirName = (dir / "images").string();

    dir.write("contacts/friends.vcf",
              "BEGIN:VCARD\nVERSION:3.0\nUID:uid-ada\nN:Lovelace;Ada;;;\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:3.0\nUID:uid-twice\nN:Doe;Jane;;;\nEND:VCARD\n"
              "BEGIN:VCARD\nVERSION:4.0\nUID:uid-other\nN:Roe;Rick;;;\n"
              "NOTE:borrows for uid-twice\nEND:VCARD\n");
    modMain::ABBook = std::make_shared<AddressBook>(dir / "contacts");

    // The list of each phase as it stands when the phase closes.
    QObject::connect(window.get(), &Window1::statusShown, [this](const QString& text) {
      if (text.endsWith("processing complete!")) {
        listAtClose[text.toStdString()] = listRows();
      }
    });
  }

  // Alien fills every field the store has, Dune has creation time 0 and a cover, and Emma has only
  // names plus rich text from another source; one title of each remaining type follows, nine in
  // all.
  std::filesystem::path buildStore() {
    StoreBuilder store;
    // Each newline in Author, Genre and Features becomes a comma, so "Widescreen\r\nDolby" comes
    // out as "Widescreen\r,Dolby" with the carriage return kept. Notes keeps its newline, quotes
    // and backslash. Created 232000000.75 is stored as 2008-05-08 23:26:40, as traced at the time
    // zone below.
    const int alien = store.addTitle({
        .type = "Movie",
        .title = "Alien",
        .fullTitle = "Alien: Director's Cut",
        .uuid = "UUID-ALIEN",
        .asin = "B0000ALIEN",
        .upc = "024543",
        .author = "Ridley Scott\nDan O'Bannon",
        .publisher = "20th Century Fox",
        .genre = "Horror\nScience Fiction",
        .features = "Widescreen\r\nDolby",
        .platform = "DVD",
        .mpaaRating = "R",
        .mediaCount = "2",
        .published = "2003-12-02",
        .created = 232000000.75,
        .price = "19.99",
        .currentValue = "7.5",
        .paid = "4.25",
        .purchaseDate = "2005-06-07",
        .netRating = "4.5",
        .rating = "5",
        .hasExperienced = "1",
        .condition = "Like New",
        .location = "Living room",
        .owner = "Me",
        .associatedURL = "http://example.com/alien?a=1&b='x'",
        .notes = "Line one\nLine 'two' \\ end",
        .description = "<p>In space no one can hear you scream.</p>",
        .cover = kAlienCover,
    });
    const int dune = store.addTitle({.type = "Book",
                                     .title = "Dune",
                                     .fullTitle = "Dune",
                                     .uuid = "UUID-DUNE",
                                     .created = 0.0,
                                     .cover = kDuneCover});
    // The expected rows show Emma's Description stays empty despite this rich text.
    const int emma = store.addTitle({.type = "Book", .title = "Emma", .uuid = "UUID-EMMA"});
    store.addRichText(emma, "<p>Not from the shop</p>", "Goodreads");
    store.addTitle({.type = "Music", .title = "Kind of Blue", .uuid = "UUID-MUSIC"});
    store.addTitle({.type = "VideoGame", .title = "Halo", .uuid = "UUID-GAME"});
    store.addTitle({.type = "Software", .title = "Photoshop", .uuid = "UUID-SOFT"});
    store.addTitle({.type = "Gadget", .title = "iPod", .uuid = "UUID-GADGET"});
    store.addTitle({.type = "Toy", .title = "Lego", .uuid = "UUID-TOY"});
    store.addTitle({.type = "Tool", .title = "Hammer", .uuid = "UUID-TOOL"});

    // Dune comes before Alien; the empty shelf below still gets its own shelves row.
    store.addShelf("Favourites", "SHELF-FAV", {dune, alien});
    store.addShelf("Empty shelf", "SHELF-EMPTY");

    const int ada = store.addPerson("uid-ada");
    const int nobody = store.addPerson("uid-nobody");
    // Has no loans, yet is stored as the third borrower.
    store.addPerson("uid-twice");
    store.addLoan(ada, dune, 233000000.125);
    store.addLoan(nobody, alien, 234000000.5);
    // The run skips this loan: the loans table ends with two rows.
    store.addLoan(nobody, 999, 235000000.0);  // its title is gone from the store
    return store.write(dir / "Library.deliciouslibrary2");
  }

  Strings titles() const {
    return db.rows("SELECT ID, UUID, MediaType, Title, Description FROM titles ORDER BY ID");
  }

  // The first export of the store, into a database the run creates (the question answered Yes).
  void exportIntoANewDatabase() {
    useLibrary(buildStore());
    useServer(db.name());
    // Dropped after useServer, so the run finds no database, asks one question, and creates the
    // database and all five tables on that single Yes.
    db.exec("DROP DATABASE `" + db.name() + "`");  // the run creates it again
    dialogs->answers = {true};
    window->DoExport();
  }

  // A second export of the same store after the first, with changes between the runs: columns
  // the store does not supply, a changed title and name, stale shelf entries and loans, and a
  // cover file gone.
  void exportAgainAfterChanges() {
    exportIntoANewDatabase();
    ASSERT_EQ(titles().size(), 9u) << "the first export stored every title";
    // Director, Stars, RunningTime and TheatricalReleaseDate are columns the store does not
    // supply, while the run writes Title, Comments and URL. The checks after the second run can
    // therefore tell kept values from rewritten ones.
    db.exec(
        "UPDATE titles SET Director = 'Ridley Scott', Stars = 'Sigourney Weaver',"
        " RunningTime = '117', TheatricalReleaseDate = '1979-05-25', Title = 'changed',"
        " Comments = 'a comment', URL = 'http://old' WHERE ID = 1");
    // One borrower whose card is in the address book, one whose card is not.
    db.exec("UPDATE borrowers SET firstname = 'Augusta' WHERE id = 1");
    db.exec("UPDATE borrowers SET firstname = 'Charles', lastname = 'Babbage' WHERE id = 2");
    // Stale rows under owners the store still has; the second run must drop them along with the
    // rest of each unit.
    db.exec("INSERT INTO shelftitles VALUES ('SHELF-FAV', 2, 'STALE')");
    db.exec("INSERT INTO loans (borrowerid, mediauuid, duedate) VALUES ('uid-ada', 'STALE', '1')");
    // Cleared so later checks see only the second run.
    statuses.clear();
    dialogs->shown.clear();
    // Removed so the cover found afterwards must have been written again by the second run.
    std::filesystem::remove(dir / "images/Movie/1.jpg");

    window->DoExport();
  }

  // EST5 is a fixed UTC-5 with no daylight time, so creation times become fixed text. The store's
  // time 0 is 2001-01-01 00:00 UTC, shown as 2000-12-31 19:00:00. 232000000.75 s is 2685 days and
  // 16000 s later, 2008-05-09 04:26:40 UTC, shown as 2008-05-08 23:26:40 with the fraction
  // dropped.
  TimeZoneGuard zone{"EST5"};
  TestDatabase db;
  // Filled by the status connection made in SetUp; empty until a run closes a phase.
  std::map<std::string, Strings> listAtClose;
};

// The statuses of the export phases, in the order they run, with the closing one.
const Strings kPhaseStatuses = {
    "Status: Processing borrowers and loans...",
    "Status: Processing borrowers and loans... 2",
    "Status: Processing borrowers and loans... 3",
    "Status: Processing borrowers and loans... 4",
    "Status: Borrower and loan processing complete!",
    "Status: Processing shelves...",
    "Status: Processing shelves... 2",
    "Status: Processing shelves... 3",
    "Status: helf processing complete!",
    "Status: Processing Movies...",
    "Status: Processing Movie... 2",
    "Status: Movie processing complete!",
    "Status: Processing Books...",
    "Status: Processing Book... 2",
    "Status: Processing Book... 3",
    "Status: Book processing complete!",
    "Status: Processing Music...",
    "Status: Processing Music... 2",
    "Status: Music processing complete!",
    "Status: Processing VideoGames...",
    "Status: Processing VideoGame... 2",
    "Status: VideoGame processing complete!",
    "Status: Processing Software...",
    "Status: Processing Software... 2",
    "Status: Software processing complete!",
    "Status: Processing Gadgets...",
    "Status: Processing Gadget... 2",
    "Status: Gadget processing complete!",
    "Status: Processing Toys...",
    "Status: Processing Toy... 2",
    "Status: Toy processing complete!",
    "Status: Processing Tools...",
    "Status: Processing Tool... 2",
    "Status: Tool processing complete!",
    "Status: Done. 9 processed.",
};

// Every column of a title's row, for one ID.
const std::string kWholeTitleRow =
    "SELECT ID, ASIN, Author, Categories, Comments, Director, Features, UPC, ListPrice,"
    " MediumImageURL, SmallImageURL, LargeImageURL, NumberOfItems, Publisher, Rating,"
    " ReleaseDate, RunningTime, Stars, TheatricalReleaseDate, Title, URL, UUID, Platform,"
    " myInfoAssociatedURL, myInfoCondition, myInfoLocation, myInfoNotes, myInfoOwner,"
    " myInfoPlayedOrRead, myInfoPurchaseDate, myInfoPurchasePrice, myInfoRating,"
    " AmazonUserRating, CurrentPrice, systemCreated, MediaType FROM titles WHERE ID = ";

// One question covers the database and all five tables. The phase statuses number rows from 2, so
// 3 borrowers give counts 2 to 4 and 2 shelves give 2 and 3.
TEST_F(ExportToDBTest, AFirstRunCreatesTheDatabaseAndEveryTableThenRunsEveryPhase) {
  VT_REQUIRE_MYSQL();
  exportIntoANewDatabase();

  EXPECT_EQ(dialogs->shown,
            Strings{"question: The database does not exist. Do you want to try to create it?"});
  Strings expected = {
      "Status:  Database created OK.",       "Status: Titles table created OK.",
      "Status: Shelves table created OK.",   "Status: Shelftitles table created OK.",
      "Status: Borrowers table created OK.", "Status: Loans table created OK."};
  expected.insert(expected.end(), kPhaseStatuses.begin(), kPhaseStatuses.end());
  EXPECT_EQ(statuses, expected);
  // Nine titles across the eight type phases; the 3 borrowers and 2 shelves do not add to it.
  EXPECT_EQ(window->totalItems, 9);
  EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 100);
}

// The usual first run on a hosted server: an administrator made the database, empty.
TEST_F(ExportToDBTest, AFirstRunIntoAnEmptyDatabaseMakesEveryTableThenRunsEveryPhase) {
  VT_REQUIRE_MYSQL();
  useLibrary(buildStore());
  useServer(db.name());
  // The database exists, so the question is about the table, and that one Yes creates all five
  // tables.
  dialogs->answers = {true};
  window->DoExport();

  EXPECT_EQ(dialogs->shown, Strings{"question: The specified table does not exist. Do you want to "
                                    "try to create it?"});
  Strings expected = {"Status: Titles table created OK.", "Status: Shelves table created OK.",
                      "Status: Shelftitles table created OK.",
                      "Status: Borrowers table created OK.", "Status: Loans table created OK."};
  expected.insert(expected.end(), kPhaseStatuses.begin(), kPhaseStatuses.end());
  EXPECT_EQ(statuses, expected);
  // Two entries because the empty shelf has none, three borrowers including uid-twice without
  // loans, and two loans because the one whose title is gone is not stored.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM shelftitles"), "2");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM borrowers"), "3");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM loans"), "2");
}

TEST_F(ExportToDBTest, EachPhaseListsWhatItStored) {
  VT_REQUIRE_MYSQL();
  exportIntoANewDatabase();

  // Borrowers with no matching card are listed by the stored "Not found" first and last names.
  EXPECT_EQ(listAtClose["Status: Borrower and loan processing complete!"],
            (Strings{"Ada Lovelace", "Not found Not found", "Not found Not found"}));
  EXPECT_EQ(listAtClose["Status: helf processing complete!"],
            (Strings{"Empty shelf", "Favourites"}));
  // Listed by the full title where the store has one; Emma, with none, is listed by its title.
  EXPECT_EQ(listAtClose["Status: Movie processing complete!"], Strings{"Alien: Director's Cut"});
  EXPECT_EQ(listAtClose["Status: Book processing complete!"], (Strings{"Dune", "Emma"}));
  EXPECT_EQ(listAtClose["Status: Tool processing complete!"], Strings{"Hammer"});
  // Only the Tools phase's one item is left after the run, so each phase replaces the list rather
  // than adding to it.
  EXPECT_EQ(window->control<QTreeWidget>("ListBox1").topLevelItemCount(), 1);
}

TEST_F(ExportToDBTest, EveryTitleIsStoredWithEveryColumnTheStoreSupplies) {
  VT_REQUIRE_MYSQL();
  exportIntoANewDatabase();

  // In the order of their keys, which the server hands out in the order of the rows (a batch
  // may leave keys unused between the batches).
  EXPECT_EQ(
      db.rows("SELECT UUID, MediaType, Title, Description FROM titles ORDER BY ID"),
      (Strings{"UUID-ALIEN|Movie|Alien: Director's Cut|<p>In space no one can hear you "
               "scream.</p>",
               "UUID-DUNE|Book|Dune|", "UUID-EMMA|Book|Emma|", "UUID-MUSIC|Music|Kind of Blue|",
               "UUID-GAME|VideoGame|Halo|", "UUID-SOFT|Software|Photoshop|",
               "UUID-GADGET|Gadget|iPod|", "UUID-TOY|Toy|Lego|", "UUID-TOOL|Tool|Hammer|"}));
  EXPECT_EQ(db.rows("SELECT ID FROM titles WHERE UUID IN ('UUID-ALIEN', 'UUID-EMMA') ORDER BY ID"),
            (Strings{"1", "3"}));
  // Rating holds the rating R, while myInfoRating holds 5 and AmazonUserRating 4.5. Director,
  // RunningTime, Stars and TheatricalReleaseDate, which the store does not supply, stay NULL
  // rather than empty.
  EXPECT_EQ(db.rows(kWholeTitleRow + "1"),
            Strings{"1|B0000ALIEN|Ridley Scott,Dan O'Bannon|Horror,Science Fiction||<NULL>|"
                    "Widescreen\r,Dolby|024543|19.99||||2|20th Century Fox|R|2003-12-02|<NULL>|"
                    "<NULL>|<NULL>|Alien: Director's Cut||UUID-ALIEN|DVD|"
                    "http://example.com/alien?a=1&b='x'|Like New|Living room|"
                    "Line one\nLine 'two' \\ end|Me|1|2005-06-07|4.25|5|4.5|7.5|"
                    "2008-05-08 23:26:40|Movie"});
  // A title with nothing but its names: what the store lacks goes in as empty text, and a
  // missing creation time as the store's time 0.
  EXPECT_EQ(db.rows(kWholeTitleRow + "3"),
            Strings{"3|||||<NULL>|||||||||||<NULL>|<NULL>|<NULL>|Emma||UUID-EMMA|||||||||||||"
                    "2000-12-31 19:00:00|Book"});
}

TEST_F(ExportToDBTest, ShelvesWithTheirEntriesAndBorrowersWithTheirLoansAreStored) {
  VT_REQUIRE_MYSQL();
  exportIntoANewDatabase();

  // The expected keys give Empty shelf 1 and Favourites 2, not the order they were added, and each
  // entry carries its shelf's key as shelfid.
  EXPECT_EQ(db.rows("SELECT id, shelfname, uuid FROM shelves ORDER BY id"),
            (Strings{"1|Empty shelf|SHELF-EMPTY", "2|Favourites|SHELF-FAV"}));
  EXPECT_EQ(db.rows("SELECT shelfuuid, shelfid, titleuuid FROM shelftitles"),
            (Strings{"SHELF-FAV|2|UUID-DUNE", "SHELF-FAV|2|UUID-ALIEN"}));
  EXPECT_EQ(db.rows("SELECT id, abuniqueid, firstname, lastname FROM borrowers ORDER BY id"),
            (Strings{"1|uid-ada|Ada|Lovelace", "2|uid-nobody|Not found|Not found",
                     "3|uid-twice|Not found|Not found"}));
  // The due date is the store's number written as text, not turned into a date the way
  // systemCreated is.
  EXPECT_EQ(db.rows("SELECT id, borrowerid, mediauuid, duedate FROM loans ORDER BY id"),
            (Strings{"1|uid-ada|UUID-DUNE|233000000.125", "2|uid-nobody|UUID-ALIEN|234000000.5"}));
}

TEST_F(ExportToDBTest, CoversAreCopiedIntoAFolderPerTypeNamedByTheTitlesKey) {
  VT_REQUIRE_MYSQL();
  exportIntoANewDatabase();

  // The file name is the title's key: Alien got key 1 under Movie and Dune key 2 under Book.
  EXPECT_EQ(readFile(dir / "images/Movie/1.jpg"), kAlienCover);
  EXPECT_EQ(readFile(dir / "images/Book/2.jpg"), kDuneCover);
  EXPECT_FALSE(std::filesystem::exists(dir / "images/Book/3.jpg")) << "Emma has no cover";
}

TEST_F(ExportToDBTest, ASecondRunFindsTheSchemaCompleteAndNamesBorrowersAfterTheirCards) {
  VT_REQUIRE_MYSQL();
  ASSERT_NO_FATAL_FAILURE(exportAgainAfterChanges());

  // No question and no creation status: the run found the database and every table.
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_EQ(statuses, kPhaseStatuses) << "the schema is complete: no connection statuses";
  EXPECT_EQ(listAtClose["Status: Borrower and loan processing complete!"],
            (Strings{"Ada Lovelace", "Charles Babbage", "Not found Not found"}))
      << "a known borrower takes the names of the card, or keeps the stored ones without one";
}

TEST_F(ExportToDBTest, ASecondRunUpdatesEachTitleInPlace) {
  VT_REQUIRE_MYSQL();
  ASSERT_NO_FATAL_FAILURE(exportAgainAfterChanges());

  EXPECT_EQ(titles().size(), 9u);
  EXPECT_EQ(titles()[0],
            "1|UUID-ALIEN|Movie|Alien: Director's Cut|<p>In space no one can hear "
            "you scream.</p>");
  // The columns the store does not supply keep the values set between the runs, while Comments and
  // URL, which the run writes as empty text, lose theirs.
  EXPECT_EQ(db.rows("SELECT Director, Stars, RunningTime, TheatricalReleaseDate, Comments, URL"
                    " FROM titles WHERE ID = 1"),
            Strings{"Ridley Scott|Sigourney Weaver|117|1979-05-25||"});
  EXPECT_EQ(readFile(dir / "images/Movie/1.jpg"), kAlienCover) << "same key, same file name";
}

TEST_F(ExportToDBTest, ASecondRunWritesShelfEntriesAndLoansAgainUnderTheSameOwners) {
  VT_REQUIRE_MYSQL();
  ASSERT_NO_FATAL_FAILURE(exportAgainAfterChanges());

  // The shelf and borrower keys are unchanged, so the owners were found and updated rather than
  // added, and the stale entry and loan are gone.
  EXPECT_EQ(db.rows("SELECT id, shelfname, uuid FROM shelves ORDER BY id"),
            (Strings{"1|Empty shelf|SHELF-EMPTY", "2|Favourites|SHELF-FAV"}));
  EXPECT_EQ(db.rows("SELECT shelfuuid, shelfid, titleuuid FROM shelftitles"),
            (Strings{"SHELF-FAV|2|UUID-DUNE", "SHELF-FAV|2|UUID-ALIEN"}));
  EXPECT_EQ(db.rows("SELECT id, abuniqueid, firstname, lastname FROM borrowers ORDER BY id"),
            (Strings{"1|uid-ada|Ada|Lovelace", "2|uid-nobody|Charles|Babbage",
                     "3|uid-twice|Not found|Not found"}));
  EXPECT_EQ(db.rows("SELECT borrowerid, mediauuid, duedate FROM loans ORDER BY id"),
            (Strings{"uid-ada|UUID-DUNE|233000000.125", "uid-nobody|UUID-ALIEN|234000000.5"}));
  // The first run's loans took ids 1 and 2 and the stale insert took 3, so a smallest id of 4
  // shows every loan was deleted and inserted again.
  EXPECT_EQ(db.scalar("SELECT MIN(id) FROM loans"), "4") << "the loans were written again";
}

// A MariaDB server whose sessions take empty text for NULL (EMPTY_STRING_IS_NULL): the export's
// own session does not, so the tables with NOT NULL DEFAULT '' columns are created, and empty
// values are stored as empty text, as on any other server.
TEST_F(ExportToDBTest, AServerThatTakesEmptyTextForNullStillGetsEmptyText) {
  // Given as the global sql_mode at start-up, so every new session on this server takes empty text
  // for NULL unless it sets its own mode.
  ThrowawayServer server({"--sql-mode=STRICT_TRANS_TABLES,EMPTY_STRING_IS_NULL"});
  ASSERT_TRUE(server.started()) << server.failure();
  const TestDatabase library(server.settings(), "library");
  // Confirms the server took the mode, so the test cannot pass on a server that ignored it.
  ASSERT_EQ(library.scalar("SELECT @@GLOBAL.sql_mode"), "STRICT_TRANS_TABLES,EMPTY_STRING_IS_NULL");
  useLibrary(buildStore());
  useServer(server.settings(), library.name());
  dialogs->answers = {true};

  window->DoExport();

  EXPECT_EQ(dialogs->shown, Strings{"question: The specified table does not exist. Do you want to "
                                    "try to create it?"})
      << "every table is created";
  EXPECT_EQ(statuses.back(), "Status: Done. 9 processed.");
  EXPECT_EQ(library.rows("SELECT id, abuniqueid, firstname, lastname FROM borrowers ORDER BY id"),
            (Strings{"1|uid-ada|Ada|Lovelace", "2|uid-nobody|Not found|Not found",
                     "3|uid-twice|Not found|Not found"}));
  // No row may hold NULL in either column, whichever way its title was sent.
  EXPECT_EQ(library.scalar("SELECT COUNT(*) FROM titles WHERE Comments IS NULL OR URL IS NULL"),
            "0")
      << "the titles sent one by one and those sent in batches";
  // The same row as on an ordinary server.
  EXPECT_EQ(library.rows(kWholeTitleRow + "3"),
            Strings{"3|||||<NULL>|||||||||||<NULL>|<NULL>|<NULL>|Emma||UUID-EMMA|||||||||||||"
                    "2000-12-31 19:00:00|Book"});
}

// Keys beyond 32 bits, in tables whose keys were widened to BIGINT: a second run finds every
// title, shelf and borrower under the key it has and updates it there, writes each shelf's
// entries under its shelf's key, and names each cover after its title's key.
TEST_F(ExportToDBTest, KeysBeyond32BitsAreKeptInEveryTable) {
  VT_REQUIRE_MYSQL();
  exportIntoANewDatabase();
  ASSERT_EQ(titles().size(), 9u) << "the first export stored every title";
  // Each table is widened before its keys move. 3000000001 and 4000000001 pass the signed 32-bit
  // maximum 2147483647, and 5000000001 passes even the unsigned maximum 4294967295.
  db.exec("ALTER TABLE titles MODIFY ID BIGINT NOT NULL AUTO_INCREMENT");
  db.exec("UPDATE titles SET ID = ID + 3000000000");
  db.exec("ALTER TABLE shelves MODIFY id BIGINT NOT NULL AUTO_INCREMENT");
  // Only widened, not shifted: the run rewrites the entries, which must come back with shelfid
  // 4000000002.
  db.exec("ALTER TABLE shelftitles MODIFY shelfid BIGINT");
  db.exec("UPDATE shelves SET id = id + 4000000000");
  db.exec("ALTER TABLE borrowers MODIFY id BIGINT NOT NULL AUTO_INCREMENT");
  db.exec("UPDATE borrowers SET id = id + 5000000000");
  // Changes the second run must undo by updating the rows at their moved keys.
  db.exec("UPDATE titles SET Title = 'changed' WHERE UUID = 'UUID-ALIEN'");
  db.exec("UPDATE shelves SET shelfname = 'changed'");
  // The same keys and row count afterwards show the run added no title and moved none.
  const Strings titlesBefore = db.rows("SELECT ID, UUID FROM titles ORDER BY ID");
  statuses.clear();
  dialogs->shown.clear();
  // Emptied so the cover found under 3000000001 can only have come from this run.
  std::filesystem::remove_all(dir / "images");
  std::filesystem::create_directories(dir / "images");

  window->DoExport();

  EXPECT_TRUE(dialogs->shown.empty()) << testing::PrintToString(dialogs->shown);
  EXPECT_EQ(db.rows("SELECT ID, UUID FROM titles ORDER BY ID"), titlesBefore);
  EXPECT_EQ(db.scalar("SELECT Title FROM titles WHERE UUID = 'UUID-ALIEN'"),
            "Alien: Director's Cut");
  EXPECT_EQ(readFile(dir / "images/Movie/3000000001.jpg"), kAlienCover);
  EXPECT_EQ(db.rows("SELECT id, shelfname, uuid FROM shelves ORDER BY id"),
            (Strings{"4000000001|Empty shelf|SHELF-EMPTY", "4000000002|Favourites|SHELF-FAV"}));
  EXPECT_EQ(db.rows("SELECT shelfuuid, shelfid, titleuuid FROM shelftitles"),
            (Strings{"SHELF-FAV|4000000002|UUID-DUNE", "SHELF-FAV|4000000002|UUID-ALIEN"}));
  EXPECT_EQ(db.rows("SELECT id, abuniqueid FROM borrowers ORDER BY id"),
            (Strings{"5000000001|uid-ada", "5000000002|uid-nobody", "5000000003|uid-twice"}));
}

}  // namespace
}  // namespace vt::test
