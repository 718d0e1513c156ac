// Make Script's data sections, read from a small store: the lines of each section, the captions
// in order, the list rows, the count, cover images, and the runs that end early.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QGroupBox>
#include <QProgressBar>

#include <cstring>
#include <functional>
#include <map>

#include "export/ScriptRunFixture.h"
#include "export/ScriptStatements.h"
#include "platform/AddressBook.h"
#include "records/StoreConnection.h"
#include "records/StoreError.h"
#include "records/modMain.h"
#include "support/Joined.h"
#include "support/StoreBuilder.h"
#include "support/TimeZoneGuard.h"

namespace vt::test {
namespace {

// Splits text at each line feed into lines without their feeds. Text after the last feed is
// dropped, so the check below fails any file whose final line lacks one. Empty text gives no lines
// and passes, since start and size are both zero.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "the last line ends in a line feed";
  return lines;
}

// The length is given explicitly so the embedded zero byte and the bytes after it stay part of the
// string; built from a literal alone, the string would stop at the first zero.
const std::string kCover("\xFF\xD8\xFF\xE0 not really a JPEG \x00\x01\x02", 27);

class ScriptPhasesTest : public ScriptRunFixture {
 protected:
  // The fixture writes its script to the file named here, which scriptFile() returns.
  ScriptPhasesTest() : ScriptRunFixture("script.sql") {}

  // The store holds four titles, two shelves, two people and two loans. Only the first person
  // appears in the address book, so the second takes the fallback names.
  void SetUp() override {
    // The base fixture must be set up first, since store, dir, window and dialogs are used below.
    ScriptRunFixture::SetUp();

    alpha = store.addTitle({.type = "Book", .title = "Alpha", .uuid = "T-ALPHA"});
    // duneTitle() supplies the fully filled record whose expected line is kDuneLine.
    dune = store.addTitle(duneTitle());
    quirks = store.addTitle({.type = "Book",
                             .title = "Quirks",
                             .fullTitle = "Quirks: O'Neil \\ \"Café\" \xF0\x9F\x93\x9A",
                             .uuid = "T-QUIRKS",
                             .author = "Line one\r\nLine two",
                             .notes = "tab\there, Ñandú, ß, ©"});
    // A creation time of 0.0 renders as 2001-01-01 00:00:00, the same text as a title with no time
    // at all.
    blue = store.addTitle({.type = "Music",
                           .title = "Kind of Blue",
                           .uuid = "T-BLUE",
                           .created = 0.0,
                           .cover = kCover});
    // Favourites is added before Empty, yet the script writes Empty first.
    store.addShelf("Favourites", "S-FAV", {alpha, dune});
    store.addShelf("Empty", "S-EMPTY");
    const int known = store.addPerson("ABCD-1234:ABPerson");
    store.addPerson("ZZZZ-9999:ABPerson");
    store.addLoan(known, dune, 233000000.0);
    // A loan with no due date is written with an empty duedate value.
    store.addLoan(known, alpha, std::nullopt);

    dir.write("contacts/people.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ABCD-1234:ABPerson\r\nN:O'Brien;Seán;;;\r\n"
              "FN:Seán O'Brien\r\nEND:VCARD\r\n");
    // The borrower phase looks up names through this address book, so it must be set before any
    // run.
    modMain::ABBook = std::make_shared<AddressBook>(dir / "contacts");

    // What the list and the progress bar hold when each phase ends.
    QObject::connect(window.get(), &Window1::statusShown, [this](const QString& text) {
      // Only the closing status of each phase is recorded, keyed by its full text. A later phase
      // with the same text would overwrite the earlier entry.
      if (text.endsWith("complete!")) {
        listAtEnd[text.toStdString()] = listRows();
        barAtEnd[text.toStdString()] = window->control<QProgressBar>("pBar").value();
      }
    });
  }

  // Runs Make Script on the store into a new file and returns the file's lines.
  std::vector<std::string> makeScript() {
    // The store is written fresh on every call, so changes made to store after SetUp take effect.
    // The queued file answers the save dialog that DoMakeScript opens.
    useLibrary(store.write(dir / "Library.sqlite"));
    dialogs->files.push_back(scriptFile());
    window->DoMakeScript();
    return linesOf(readFile(scriptFile()));
  }

  // Builds the expected insert for a title that has only these fields set. The default time is the
  // one a missing or zero creation time renders as.
  std::string titleLineFor(const char* mediaType, std::string title, std::string uuid,
                           std::string created = "") {
    MediaItem v;
    v.Title = std::move(title);
    v.uuid = std::move(uuid);
    v.systemCreated = created.empty() ? "2001-01-01 00:00:00" : created;
    v.MediaType = mediaType;
    return script::titleLine("titles", v);
  }

  // Pins the zone to UTC for the whole test, so creation times render the same on any machine.
  TimeZoneGuard utc{"UTC"};
  StoreBuilder store;
  // Row ids returned by the store. The loan lines compare against them, which in turn fixes Dune's
  // id at 2.
  int alpha = 0, dune = 0, quirks = 0, blue = 0;
  std::map<std::string, std::vector<std::string>> listAtEnd;
  std::map<std::string, int> barAtEnd;
};

const std::string kDuneLine =
    "insert into `titles` (ID,asin,author,categories,comments,features,upc,listprice,"
    "mediumimageurl,smallimageurl,largeimageurl,numberofitems,publisher,rating,releasedate,title,"
    "url,uuid,systemCreated,description,Platform,myInfoAssociatedURL,myInfoCondition,"
    "myInfoLocation,myInfoNotes,myInfoOwner,myInfoPlayedOrRead,myInfoPurchaseDate,"
    "myInfoPurchasePrice,myInfoRating,AmazonUserRating,CurrentPrice,mediatype) values "
    "(NULL,'B000ASIN','Frank Herbert\\nBrian Herbert','Science Fiction\\nClassics','',"
    "'Hardcover\\nMaps','9780441013593','12.5','','','','2','Ace''s','PG','2004-05-01',"
    "'Dune: Deluxe','','T-DUNE','2008-05-09 04:26:40','<p>A desert planet.</p>','Paper',"
    "'http://example.com/dune','Good','Study','Signed','Me','1','2005-01-01','10.5','4','4.5',"
    "'8.25','Book');";

TEST_F(ScriptPhasesTest, TitlesOfEachChosenTypeWithCaptionsListAndCount) {
  // Only the Book and Music phases run; every other export flag keeps its default.
  modMain::blExportBooks = modMain::blExportAlbums = true;

  const auto lines = makeScript();

  // Quirks carries a CRLF author, quotes, a backslash and non-ASCII text. The expected line is
  // built through the same titleLine call, and the two finds below check the escaping directly.
  MediaItem quirksValues;
  quirksValues.Author = "Line one\r\nLine two";
  quirksValues.Title = "Quirks: O'Neil \\ \"Café\" \xF0\x9F\x93\x9A";
  quirksValues.uuid = "T-QUIRKS";
  quirksValues.systemCreated = "2001-01-01 00:00:00";  // no creation time
  quirksValues.myInfoNotes = "tab\there, Ñandú, ß, ©";
  quirksValues.MediaType = "Book";
  const std::vector<std::string> titles = {
      titleLineFor("Book", "Alpha", "T-ALPHA"),
      kDuneLine,
      script::titleLine("titles", quirksValues),
      titleLineFor("Music", "Kind of Blue", "T-BLUE"),
  };
  // The schema takes the first nine lines, so titles start at index 9: Alpha, Dune, then Quirks at
  // 11. Music follows the books.
  EXPECT_EQ(lines, joined({script::schemaLines("library", "titles"), titles}));
  // The single quote is doubled and the backslash doubled, while double quotes and non-ASCII bytes
  // pass through unchanged.
  EXPECT_NE(lines[11].find("'Quirks: O''Neil \\\\ \"Café\" \xF0\x9F\x93\x9A'"), std::string::npos);
  EXPECT_NE(lines[11].find("'Line one\\r\\nLine two'"), std::string::npos);

  // Each row announces one more than the rows done, so three books give 2, 3 and 4, and one album
  // gives 2.
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Status: Processing Books...",
                          "Status: Processing Books... 2",
                          "Status: Processing Books... 3",
                          "Status: Processing Books... 4",
                          "Status: Book processing complete!",
                          "Status: Processing Music...",
                          "Status: Processing Musics... 2",
                          "Status: Music processing complete!",
                          "Status: Done. 4 processed.",
                      }));
  // The list shows the titles of the phase just ended. The Music list holds only its own title, so
  // the list is cleared between phases.
  EXPECT_EQ(listAtEnd["Status: Book processing complete!"],
            (std::vector<std::string>{"Alpha", "Dune: Deluxe",
                                      "Quirks: O'Neil \\ \"Café\" \xF0\x9F\x93\x9A"}));
  EXPECT_EQ(listAtEnd["Status: Music processing complete!"],
            std::vector<std::string>{"Kind of Blue"});
  // The bar reaches 100 by the end of a phase with rows.
  EXPECT_EQ(barAtEnd["Status: Book processing complete!"], 100);
  EXPECT_EQ(window->totalItems, 4);
  // scriptsql keeps the last statement written.
  EXPECT_EQ(window->scriptsql, lines.back());
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "images")) << "no images unless wanted";
}

TEST_F(ScriptPhasesTest, CoversAreWrittenUnderTheTitlesUuidWhenWanted) {
  // Images are written only when blExportImages is set and ImageExportDir names an existing
  // directory.
  modMain::blExportBooks = modMain::blExportAlbums = modMain::blExportImages = true;
  std::filesystem::create_directory(dir / "images");
  modMain::ImageExportDir = dir / "images";

  makeScript();

  // The cover bytes are copied unchanged into a folder named for the media type, in a file named
  // for the title's uuid.
  EXPECT_EQ(readFile(dir / "images" / "Music" / "T-BLUE.jpg"), kCover);
  EXPECT_FALSE(std::filesystem::exists(dir / "images" / "Book")) << "no book has a cover";
  EXPECT_EQ(statuses.back(), "Status: Done. 4 processed.");
}

TEST_F(ScriptPhasesTest, ShelvesThenBorrowersThenTitlesInTheScriptsOrder) {
  modMain::blExportShelves = modMain::blExportLoans = true;
  modMain::blExportMovies = modMain::blExportAlbums = true;

  const auto lines = makeScript();

  // Shelves come first: each shelf, then its entries, then one keys update. Each borrower is
  // followed by a delete of their loans and then their loans. Titles come last.
  const std::vector<std::string> sections = {
      script::shelfLine("Empty", "S-EMPTY"),
      script::shelfLine("Favourites", "S-FAV"),
      script::shelfEntryLine("S-FAV", "T-ALPHA"),
      script::shelfEntryLine("S-FAV", "T-DUNE"),
      script::kShelfKeysUpdate,
      script::borrowerLine("ABCD-1234:ABPerson", "Seán", "O'Brien"),
      script::loansDeleteLine("ABCD-1234:ABPerson"),
      script::loanLine("ABCD-1234:ABPerson", std::to_string(dune), "233000000"),
      script::loanLine("ABCD-1234:ABPerson", std::to_string(alpha), ""),
      script::borrowerLine("ZZZZ-9999:ABPerson", "Not found", "Not found"),
      script::loansDeleteLine("ZZZZ-9999:ABPerson"),
      titleLineFor("Music", "Kind of Blue", "T-BLUE"),
  };
  // Books are not chosen, so of the titles only Kind of Blue is written, and there are no movies
  // to add.
  EXPECT_EQ(lines, joined({script::schemaLines("library", "titles"), sections}));
  EXPECT_EQ(lines[9],
            "insert into `shelves` (ID,shelfname,uuid)  values (NULL,'Empty','S-EMPTY');");
  // Index 16 is the first loan. The media id is Dune's row id and the due date is the stored
  // number as integer text.
  EXPECT_EQ(lines[16],
            "INSERT INTO `loans` (borrowerid, mediauuid, duedate) VALUES "
            "('ABCD-1234:ABPerson','2','233000000');");

  // Shelves count two shelf rows and borrowers two people. The Movie phase announces itself even
  // with no rows, yet writes no completion status.
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Status: Processing shelves...",
                          "Status: Processing shelves... 2",
                          "Status: Processing shelves... 3",
                          "Status: Shelf processing complete!",
                          "Status: Processing borrowers and loans...",
                          "Status: Processing borrowers and loans... 2",
                          "Status: Processing borrowers and loans... 3",
                          "Status: Borrower and loan processing complete!",
                          "Status: Processing Music...",
                          "Status: Processing Musics... 2",
                          "Status: Music processing complete!",
                          "Status: Processing Movies...",  // no movies: nothing more
                          "Status: Done. 1 processed.",
                      }));
  EXPECT_TRUE(listAtEnd["Status: Shelf processing complete!"].empty()) << "shelves list nothing";
  EXPECT_EQ(listAtEnd["Status: Borrower and loan processing complete!"],
            (std::vector<std::string>{"Seán O'Brien", "Not found Not found"}));
  EXPECT_EQ(barAtEnd["Status: Borrower and loan processing complete!"], 100);
  EXPECT_TRUE(listRows().empty()) << "the Movie phase cleared the list";
  // totalItems counts title rows only, so it is 1 here.
  EXPECT_EQ(window->totalItems, 1) << "shelves and borrowers are not counted";
}

TEST_F(ScriptPhasesTest, SectionsWithoutRowsWriteNothingAndKeepTheirAnnouncement) {
  StoreBuilder empty;
  // An empty store makes every phase find no rows.
  useLibrary(empty.write(dir / "Empty.sqlite"));
  modMain::blExportShelves = modMain::blExportLoans = modMain::blExportTools = true;
  dialogs->files.push_back(scriptFile());

  window->DoMakeScript();

  // Only the schema is written, even with no rows.
  EXPECT_EQ(linesOf(readFile(scriptFile())), script::schemaLines("library", "titles"));
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Status: Processing shelves...",
                          "Status: Processing borrowers and loans...",
                          "Status: Processing Tools...",
                          "Status: Done. 0 processed.",
                      }));
}

// With an empty store each chosen phase writes only its announcement, which exposes the fixed
// order of the media phases.
TEST_F(ScriptPhasesTest, EveryMediaTypeIsAnnouncedInTheScriptsOrder) {
  StoreBuilder empty;
  useLibrary(empty.write(dir / "Empty.sqlite"));
  modMain::blExportMovies = modMain::blExportBooks = modMain::blExportAlbums = true;
  modMain::blExportGames = modMain::blExportSoftware = modMain::blExportGadgets = true;
  modMain::blExportToys = modMain::blExportTools = true;
  dialogs->files.push_back(scriptFile());

  window->DoMakeScript();

  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Status: Processing Books...",
                          "Status: Processing Music...",
                          "Status: Processing Movies...",
                          "Status: Processing VideoGames...",
                          "Status: Processing Software...",
                          "Status: Processing Gadgets...",
                          "Status: Processing Toys...",
                          "Status: Processing Tools...",
                          "Status: Done. 0 processed.",
                      }));
}

TEST_F(ScriptPhasesTest, AStoreThatCannotBeOpenedEndsTheRunWithoutAScript) {
  // A socket exists as a file, yet cannot be opened as one.
  const auto socketFile = dir / "Library.sqlite";
  // Binding a Unix socket creates a filesystem entry at the path, so the store path exists but is
  // not a regular file.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit in sun_path with room for its terminating zero, which strcpy writes.
  ASSERT_LT(socketFile.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketFile.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  useLibrary(socketFile);
  modMain::blExportShelves = modMain::blExportLoans = modMain::blExportBooks = true;
  dialogs->files.push_back(scriptFile());

  try {
    window->DoMakeScript();
    // Reached only if the run returns normally instead of throwing.
    ADD_FAILURE() << "the run ended without an error";
  } catch (const StoreReadError& error) {
    EXPECT_EQ(error.what(), "Error connecting to library database! " + socketFile.string() +
                                " is not a regular file. No script was written.");
  }
  ::close(fd);

  // The failure is reported by the exception alone, with no dialog and no file. The status stays
  // Ready because no phase was announced.
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_FALSE(std::filesystem::exists(scriptFile())) << "not even the schema";
  EXPECT_EQ(statuses, std::vector<std::string>{"Status: Ready"});
}

TEST_F(ScriptPhasesTest, AStoreThatCannotBeReadEndsTheRunAndTheNextRunWorks) {
  // Each case makes a store that opens but fails on the first query. missing is the text the error
  // must contain.
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> makeStore;
    std::string missing;
  };
  const std::vector<Case> cases = {
      {"not SQLite", [this] { return dir.write("Notes.sqlite", std::string(4096, 'x')); },
       "file is not a database"},
      {"no ZLOAN table",
       [this] {
         // The copy leaves the fixture's store whole for the good run that follows.
         StoreBuilder noLoans = store;
         noLoans.omitTable("ZLOAN");
         return noLoans.write(dir / "NoLoans.sqlite");
       },
       "no such table: ZLOAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modMain::blExportLoans = modMain::blExportBooks = true;
    std::filesystem::remove(scriptFile());  // the good run of the case before made one
    const auto file = c.makeStore();
    useLibrary(file);
    dialogs->files = {scriptFile()};
    // Cleared so the check below sees only this run's statuses.
    statuses.clear();

    try {
      window->DoMakeScript();
      ADD_FAILURE() << "the run went on";
    } catch (const StoreError& error) {
      const std::string message = error.what();
      // The message must name the store file, the cause, and end with the no-script sentence.
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(c.missing), std::string::npos) << message;
      EXPECT_TRUE(message.ends_with(". No script was written.")) << message;
    }
    EXPECT_EQ(window->exportText, nullptr) << "the script file is closed";
    EXPECT_FALSE(window->runInProgress());
    EXPECT_FALSE(std::filesystem::exists(scriptFile())) << "no partial script";
    // The loan phase is announced before its query fails; the status then returns to Ready and the
    // bar to 0.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Status: Processing borrowers and loans...",
                                                  "Status: Ready"}));
    EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);

    // The next run goes ahead as usual.
    modMain::blExportLoans = false;
    useLibrary(store.write(dir / "Library.sqlite"));
    dialogs->files = {scriptFile()};
    window->DoMakeScript();
    EXPECT_EQ(statuses.back(), "Status: Done. 3 processed.");
    // Nine schema lines plus the three books.
    EXPECT_EQ(linesOf(readFile(scriptFile())).size(), 9u + 3u);
  }
}

// closeAt is the status on which the window is closed. lastStatuses are the two statuses a stopped
// run must end with.
struct StopCase {
  const char* name;
  const char* closeAt;
  bool loans;
  std::vector<std::string> lastStatuses;
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

class ScriptStopTest : public ScriptPhasesTest, public testing::WithParamInterface<StopCase> {};

TEST_P(ScriptStopTest, ClosingTheWindowEndsTheRunAtTheNextRow) {
  const StopCase& c = GetParam();
  modMain::blExportShelves = true;
  modMain::blExportLoans = c.loans;
  modMain::blExportBooks = modMain::blExportAlbums = true;
  // c is captured by reference; it stays valid because the handler fires only during DoMakeScript
  // below.
  QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
    if (text.toStdString() == c.closeAt) {
      window->close();  // held back until the run has ended
    }
  });

  useLibrary(store.write(dir / "Library.sqlite"));
  dialogs->files.push_back(scriptFile());
  window->DoMakeScript();

  ASSERT_GE(statuses.size(), 2u);
  // The row announced when the window closed is the last one processed. Its section still writes
  // its completion status, and no later phase starts.
  EXPECT_EQ(std::vector<std::string>(statuses.end() - 2, statuses.end()), c.lastStatuses)
      << "the section ends as usual, and nothing follows";
  // A stopped run removes its script file.
  EXPECT_FALSE(std::filesystem::exists(scriptFile())) << "an unfinished script is no script";
  EXPECT_TRUE(dialogs->messages.empty());
  EXPECT_FALSE(window->runInProgress());
  EXPECT_EQ(window->exportText, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sections, ScriptStopTest,
                         testing::Values(StopCase{"Shelves",
                                                  "Status: Processing shelves... 2",
                                                  true,
                                                  {"Status: Processing shelves... 2",
                                                   "Status: Shelf processing complete!"}},
                                         StopCase{
                                             "Borrowers",
                                             "Status: Processing borrowers and loans... 2",
                                             true,
                                             {"Status: Processing borrowers and loans... 2",
                                              "Status: Borrower and loan processing complete!"}},
                                         StopCase{"Books",
                                                  "Status: Processing Books... 2",
                                                  false,
                                                  {"Status: Processing Books... 2",
                                                   "Status: Book processing complete!"}}),
                         [](const testing::TestParamInfo<StopCase>& caseInfo) {
                           // The case name becomes the test name's suffix.
                           return std::string(caseInfo.param.name);
                         });

TEST_F(ScriptPhasesTest, CreationTimesAreLocalWallClockTime) {
  struct Case {
    const char* zone;
    std::string created;
    std::string text;
  };
  // Times are seconds from 2001-01-01 00:00:00 UTC. 232000000 gives 2008-05-09 04:26:40, the
  // fraction .75 is dropped, and -1 falls one second before. Empty or non-numeric text renders as
  // the start time. POSIX zone offsets are inverted, so EST5 is five hours behind UTC and UTC-2 is
  // two hours ahead, giving 06:26:40.
  const std::vector<Case> cases = {
      {"UTC", "0", "2001-01-01 00:00:00"},
      {"UTC", "232000000", "2008-05-09 04:26:40"},
      {"UTC", "232000000.75", "2008-05-09 04:26:40"},
      {"UTC", "-1", "2000-12-31 23:59:59"},
      {"UTC", "", "2001-01-01 00:00:00"},
      {"UTC", "soon", "2001-01-01 00:00:00"},
      {"EST5", "0", "2000-12-31 19:00:00"},
      {"IST-5:30", "0", "2001-01-01 05:30:00"},
      {"UTC-2", "232000000", "2008-05-09 06:26:40"},
  };
  for (const Case& c : cases) {
    // Each case sets its own zone, and the guard restores the previous one at the end of the
    // iteration.
    TimeZoneGuard zone(c.zone);
    EXPECT_EQ(window->GetHumanDate(c.created), c.text) << c.zone << " " << c.created;
  }
}

}  // namespace
}  // namespace vt::test
