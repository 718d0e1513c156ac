// What a phase could not store as asked is told at its end, once: covers that could not be
// written (both runs go on past each one) and values the server changed as it stored them (a
// server that is not strict cuts a value to fit its column and only warns). Either makes the run
// a failure, so a command-line run ends with 1.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <functional>

#include "export/ExportRunFixture.h"
#include "export/TitleBatchFixture.h"
#include "platform/AddressBook.h"
#include "records/modMain.h"
#include "support/Joined.h"
#include "support/SmallDisk.h"

namespace vt::test {
namespace {

enum class Run { ToDB, Script };

std::string runName(const testing::TestParamInfo<Run>& info) {
  return info.param == Run::ToDB ? "ExportToDB" : "MakeScript";
}

std::size_t filesIn(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return 0;
  }
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    count += entry.is_regular_file() ? 1 : 0;
  }
  return count;
}

class LostCoversTest : public ExportRunFixture, public testing::WithParamInterface<Run> {
 protected:
  // Five books with covers of 20,000 bytes each, and an album without one.
  void useBooksWithCovers() {
    StoreBuilder store;
    for (int i = 1; i <= 5; ++i) {
      store.addTitle({.type = "Book",
                      .title = "Book " + std::to_string(i),
                      .uuid = "UUID-" + std::to_string(i),
                      .cover = std::string(20000, static_cast<char>('0' + i))});
    }
    store.addTitle({.type = "Music", .title = "Album", .uuid = "UUID-ALBUM"});
    useLibrary(store.write(dir / "covers.sqlite"));
    modMain::blExportBooks = modMain::blExportAlbums = modMain::blExportImages = true;
  }

  void useImageFolder(const std::filesystem::path& folder) {
    modMain::ImageExportDir = folder;
    modMain::ImageExportDirName = folder.string();
  }

  // Runs the export of the test's kind; true when it stored everything it was asked for.
  void run() {
    statuses.clear();
    dialogs->shown.clear();
    dialogs->messages.clear();
    if (GetParam() == Run::ToDB) {
      window->DoExport();
    } else {
      dialogs->files = {dir / "Vellumtide.sql"};
      window->DoMakeScript();
    }
  }
};

// A missing image folder, a file in its place and a disk that fills up: the run writes what it
// can, stores every title and ends as usual, and the Book phase ends with one message.
TEST_P(LostCoversTest, CoversThatCannotBeWrittenAreToldOnceAtTheEndOfTheirPhase) {
  VT_REQUIRE_MYSQL();
  useBooksWithCovers();
  SmallDisk disk(dir / "small-disk", 48 * 1024);
  struct Case {
    const char* what;
    std::filesystem::path imageFolder;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"missing image folder", dir / "missing", "No such file or directory"},
      {"a file in its place", dir.write("plain", "a file"), "Not a directory"},
  };
  if (disk.mounted()) {
    cases.push_back({"a full disk", dir / "small-disk", "No space left on device"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyTables(db, "titles");
    useImageFolder(c.imageFolder);

    run();

    const std::size_t written = filesIn(c.imageFolder / "Book");
    ASSERT_LT(written, 5u);
    const std::size_t lost = 5 - written;
    EXPECT_EQ(dialogs->shown,
              Strings{"message: " + std::to_string(lost) +
                      (lost == 1 ? " cover image" : " cover images") + " could not be written to " +
                      (c.imageFolder / "Book").string() + ": " + c.reason});
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Status: Book processing complete!"),
              statuses.end());
    EXPECT_EQ(statuses.back(), "Status: Done. 6 processed.") << "the run goes on past the covers";
    if (GetParam() == Run::ToDB) {
      EXPECT_EQ(count("titles"), "6");
      EXPECT_FALSE(window->lastExportSucceeded()) << "a command-line run ends with 1";
    }
  }
  VT_REQUIRE_SMALL_DISK(disk);
  EXPECT_GT(filesIn(dir / "small-disk" / "Book"), 0u) << "the disk took covers until it was full";
}

INSTANTIATE_TEST_SUITE_P(Runs, LostCoversTest, testing::Values(Run::ToDB, Run::Script), runName);

// A throwaway server that stores what it is given as well as it can: it cuts a value too long for
// its column to the column's width and only warns (sql_mode empty, as servers were before strict
// mode). Every value here fits but the ones a test makes too long.
const std::vector<std::string> kLenientServer = {"--sql-mode="};

// A title whose ASIN reads so is refused by a check of the table, as a strict server refuses a
// value too long: a way a lenient server refuses a row that leaves the table without triggers,
// which take every title one by one.
constexpr const char* kRefusedAsin = "REFUSE";

const ExportTarget kLenientTargets[] = {
    {"Arrays", kLenientServer},
    {"Text", kLenientServer, "InnoDB", false},
    // One INSERT per new title, where the server hands out keys without order.
    {"OneInsertEach", joined({kLenientServer, {"--innodb-autoinc-lock-mode=2"}}), "InnoDB", false},
    {"MyISAMTitlesTable", kLenientServer, "MyISAM"},
};

class ServerWarningsTest : public TitleBatchFixture,
                           public testing::WithParamInterface<ExportTarget> {
 protected:
  void SetUp() override {
    TitleBatchFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(useTarget(GetParam()));
    db->exec(std::string("ALTER TABLE titles ADD CONSTRAINT refuse CHECK (ASIN <> '") +
             kRefusedAsin + "')");
  }

  // Ten books, the third with a title of 300 characters (the column holds 255).
  std::vector<Book> booksWithALongTitle() {
    std::vector<Book> store = books(10, "Press");
    store[2].title = "Book 0003 " + std::string(290, 'x');
    return store;
  }
};

TEST_P(ServerWarningsTest, AValueTheServerCutsIsToldOnceAtTheEndOfItsPhase) {
  std::vector<Book> store = booksWithALongTitle();
  store[4].asin = kRefusedAsin;  // the batch goes back and each title is saved on its own
  useStore(store);
  dialogs->answers = {true};

  runExport();

  EXPECT_EQ(dialogs->questions,
            Strings{"There was an error saving the item. CONSTRAINT `refuse` failed for "
                    "`library`.`titles` Do you want to continue?"});
  ASSERT_EQ(dialogs->messages.size(), 1u) << testing::PrintToString(dialogs->messages);
  EXPECT_TRUE(dialogs->messages[0].starts_with(
      "The server gave 1 warning while storing the Book titles; the first: Data truncated for "
      "column 'Title' at row "))
      << dialogs->messages[0];
  EXPECT_EQ(
      db->scalar("SELECT CHAR_LENGTH(Title) FROM titles WHERE UUID = '" + store[2].uuid + "'"),
      "255")
      << "what is stored stays what the server stores";
  EXPECT_EQ(statuses.back(), "Status: Done. 11 processed.");
  EXPECT_FALSE(window->lastExportSucceeded());
}

// Every value cut in a batch is told once, wherever it stands in the batch: of new titles, and of
// titles that have a row, whose UPDATEs go together.
TEST_P(ServerWarningsTest, ValuesCutAnywhereInABatchAreEachToldOnce) {
  for (const bool secondExport : {false, true}) {
    SCOPED_TRACE(secondExport ? "titles that have a row" : "new titles");
    recreateTables();
    if (secondExport) {
      ASSERT_NO_FATAL_FAILURE(exportFirst(books(10, "Press")));
    }
    std::vector<Book> store = booksWithALongTitle();
    store[4].title = "Book 0005 " + std::string(290, 'y');
    useStore(store);

    runExport();

    EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
    ASSERT_EQ(dialogs->messages.size(), 1u) << testing::PrintToString(dialogs->messages);
    EXPECT_TRUE(dialogs->messages[0].starts_with(
        "The server gave 2 warnings while storing the Book titles; the first: Data truncated for "
        "column 'Title' at row "))
        << dialogs->messages[0];
    EXPECT_EQ(
        db->rows("SELECT CHAR_LENGTH(Title) FROM titles WHERE MediaType = 'Book' ORDER BY ID"),
        Strings({"9", "9", "255", "9", "255", "9", "9", "9", "9", "9"}));
    EXPECT_FALSE(window->lastExportSucceeded());
  }
}

// Closing the window ends the run after the second title, before the long one: whatever the
// server said of rows it then takes back says nothing of what is stored.
TEST_P(ServerWarningsTest, RowsTakenBackTakeTheirWarningsWithThem) {
  useStore(booksWithALongTitle());
  const auto closing =
      QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
        if (text == "Status: Processing Book... 3") {
          window->close();
        }
      });

  runExport();
  QObject::disconnect(closing);

  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM titles"), "2");
  EXPECT_TRUE(dialogs->messages.empty()) << testing::PrintToString(dialogs->messages);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerWarningsTest, testing::ValuesIn(kLenientTargets),
                         [](const testing::TestParamInfo<ExportTarget>& target) {
                           return std::string(target.param.name);
                         });

class SideTableWarningsTest : public TitleBatchFixture {
 protected:
  void SetUp() override {
    TitleBatchFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(useTarget({"Lenient", kLenientServer}));
  }
};

// Borrowers with their loans and shelves with their entries: each phase tells of its own.
TEST_F(SideTableWarningsTest, EachPhaseTellsOfTheValuesTheServerCut) {
  // A title whose UUID is too long for every column that holds one.
  const std::string longUuid = "UUID-" + std::string(55, 'u');
  StoreBuilder store;
  const int book = store.addTitle({.type = "Book", .title = "Long", .uuid = longUuid});
  store.addShelf("Shelf " + std::string(294, 's'), "SHELF-1", {book});
  store.addLoan(store.addPerson("uid-long"), book, 233000000.0);
  useLibrary(store.write(dir / "long.sqlite"));
  dir.write("contacts/long.vcf", "BEGIN:VCARD\nVERSION:3.0\nUID:uid-long\nN:Doe;" +
                                     std::string(150, 'J') + ";;;\nEND:VCARD\n");
  modMain::ABBook = std::make_shared<AddressBook>(dir / "contacts");
  window->control<QCheckBox>("cbShelves").setChecked(true);
  window->control<QCheckBox>("cbLoans").setChecked(true);

  runExport();

  EXPECT_EQ(dialogs->messages,
            (Strings{"The server gave 2 warnings while storing the borrowers and loans; the first: "
                     "Data truncated for column 'firstname' at row 1",
                     "The server gave 2 warnings while storing the shelves; the first: Data "
                     "truncated for column 'shelfname' at row 1",
                     "The server gave 1 warning while storing the Book titles; the first: Data "
                     "truncated for column 'UUID' at row 1"}));
  EXPECT_EQ(statuses.back(), "Status: Done. 1 processed.");
  EXPECT_FALSE(window->lastExportSucceeded());
}

// A strict server refuses a value too long for its column, but cuts the blanks at the end of one
// that only they make too long, and says so in a note: a value changed all the same, told as the
// warnings are.
class StrictServerNotesTest : public ExportRunFixture {};

TEST_F(StrictServerNotesTest, BlanksTheServerCutIsToldAtTheEndOfEachPhase) {
  VT_REQUIRE_MYSQL();
  // A UUID that fits every column that holds one only without its last two blanks.
  const std::string blankEndedUuid = std::string(50, 'U') + "  ";
  StoreBuilder store;
  const int book = store.addTitle({.type = "Book", .title = "A", .uuid = blankEndedUuid});
  store.addTitle({.type = "Book", .title = "B", .uuid = "UUID-B"});
  store.addTitle({.type = "Book", .title = "C", .uuid = "UUID-C"});
  store.addShelf("Shelf " + std::string(249, 's') + "   ", "SHELF-1", {book});
  store.addLoan(store.addPerson("uid-1"), book, 233000000.0);
  useLibrary(store.write(dir / "blanks.sqlite"));
  checkShelves(true);
  checkLoans(true);
  modMain::blExportBooks = true;

  window->DoExport();

  ASSERT_EQ(dialogs->messages.size(), 3u) << testing::PrintToString(dialogs->messages);
  EXPECT_EQ(dialogs->messages[0],
            "The server gave 1 warning while storing the borrowers and loans; the first: Data "
            "truncated for column 'mediauuid' at row 1");
  EXPECT_EQ(dialogs->messages[1],
            "The server gave 2 warnings while storing the shelves; the first: Data truncated for "
            "column 'shelfname' at row 1");
  EXPECT_TRUE(dialogs->messages[2].starts_with(
      "The server gave 1 warning while storing the Book titles; the first: Data truncated for "
      "column 'UUID' at row "))
      << dialogs->messages[2];
  EXPECT_EQ(statuses.back(), "Status: Done. 3 processed.");
  EXPECT_FALSE(window->lastExportSucceeded()) << "a command-line run ends with 1";
  EXPECT_EQ(db.scalar("SELECT CONCAT('[', mediauuid, ']') FROM loans"),
            "[" + std::string(50, 'U') + "]")
      << "what is stored stays what the server stored";
}

}  // namespace
}  // namespace vt::test
