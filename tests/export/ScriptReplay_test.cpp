// The script against a real server: the mariadb client replays it into a fresh database, in a
// session of the server's default SQL mode or one that reads backslashes as plain characters or
// empty text as NULL, and every table then holds what Export to DB writes for the same store;
// clients that read the script in a multi-byte character set store the same bytes, under
// non-ASCII database and table names too (or Make Script refuses a name they would misread).
// Both exports create tables that hold four-byte characters inside a latin1 database too.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "export/ScriptStatements.h"
#include "platform/AddressBook.h"
#include "records/MySqlConnection.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/SessionMode.h"
#include "support/StoreBuilder.h"
#include "support/TimeZoneGuard.h"

namespace vt::test {
namespace {

// Every column of the titles table but the key, one row per title in UUID order. The script keeps
// the line feeds of author, genres and features where Export to DB turns them into commas.
std::string titlesQuery(bool lineFeedsAsCommas) {
  const auto column = [&](const char* name) {
    return lineFeedsAsCommas ? std::string("REPLACE(") + name + ", CHAR(10), ',')"
                             : std::string(name);
  };
  return "SELECT UUID, ASIN, " + column("Author") + ", " + column("Categories") + ", Comments, " +
         "Director, " + column("Features") +
         ", UPC, ListPrice, MediumImageURL, SmallImageURL, LargeImageURL, NumberOfItems, "
         "Publisher, Rating, ReleaseDate, RunningTime, Stars, TheatricalReleaseDate, Title, URL, "
         "Description, Platform, myInfoAssociatedURL, myInfoCondition, myInfoLocation, "
         "myInfoNotes, myInfoOwner, myInfoPlayedOrRead, myInfoPurchaseDate, myInfoPurchasePrice, "
         "myInfoRating, AmazonUserRating, CurrentPrice, systemCreated, MediaType FROM titles "
         "ORDER BY UUID";
}

constexpr const char* kShelvesQuery = "SELECT uuid, shelfname FROM shelves ORDER BY uuid";
// Entries by their shelf's UUID, since the keys of the two databases differ.
constexpr const char* kEntriesQuery =
    "SELECT s.uuid, e.shelfuuid, e.titleuuid FROM shelftitles e LEFT JOIN shelves s ON s.id = "
    "e.shelfid ORDER BY 1, 2, 3";
constexpr const char* kBorrowersQuery =
    "SELECT abuniqueid, firstname, lastname FROM borrowers ORDER BY abuniqueid";
constexpr const char* kLoansQuery =
    "SELECT borrowerid, mediauuid, duedate FROM loans ORDER BY borrowerid, duedate";

// Every character that a MySQL string literal escapes, and a four-byte one.
constexpr char kTrickyNotesText[] =
    "tab\there\rcarriage\nline feed, back\\slash\\, nul \0 byte, ctrl-z \x1a, quote ' \\' \\n "
    "end \xF0\x9F\x98\x80";
const std::string kTrickyNotes(kTrickyNotesText, sizeof kTrickyNotesText - 1);
const std::string kTrickyShelf = "Kid's \\ Room\nUpstairs \xF0\x9F\x93\x9A\\";

class ScriptReplayTest : public EngineFixture {
 protected:
  // Runs the mariadb client on the script, its session in the server's default mode plus
  // addedModes; the password comes from a private option file. The client runs in a folder of
  // its own (clientFolder), where a shell command that it ran would leave its traces.
  void replay(const std::filesystem::path& script, const std::string& addedModes = "") {
    std::filesystem::create_directories(clientFolder());
    const std::string command = "cd '" + clientFolder().string() + "' && " + client(addedModes) +
                                " < '" + script.string() + "' 2> '" +
                                (dir / "client.err").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir / "client.err");
  }

  std::filesystem::path clientFolder() const { return dir / "client"; }

  // The client's own character set, in which it splits the script into statements; the
  // client's default when empty.
  std::string clientCharacterSet;

  // The SQL mode that a client session of replay() starts in.
  std::string clientSessionMode(const std::string& addedModes) {
    const std::string command = client(addedModes) + " -N -e 'SELECT @@SESSION.sql_mode' > '" +
                                (dir / "mode.out").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return readFile(dir / "mode.out");
  }

 private:
  std::string client(const std::string& addedModes) {
    const auto settings = *mySqlSettings();
    std::string options = "[client]\nhost=" + settings.host +
                          "\nport=" + std::to_string(settings.port) + "\nuser=" + settings.user +
                          "\npassword=" + settings.password + "\n";
    if (!addedModes.empty()) {
      options += "init-command=" + sessionModeStatement(addedModes) + "\n";
    }
    if (!clientCharacterSet.empty()) {
      options += "default-character-set=" + clientCharacterSet + "\n";
    }
    const auto file = dir.write("client.cnf", options);
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return "mariadb --defaults-file='" + file.string() + "'";
  }
};

class ScriptReplayModeTest : public ScriptReplayTest,
                             public testing::WithParamInterface<SessionMode> {};

TEST_P(ScriptReplayModeTest, TheReplayedScriptHoldsWhatExportToDbWrites) {
  VT_REQUIRE_MYSQL();
  const std::string& addedModes = GetParam().addedModes;
  if (!addedModes.empty()) {
    std::string sessionMode = clientSessionMode(addedModes);
    sessionMode = "," + sessionMode.substr(0, sessionMode.find('\n')) + ",";
    std::size_t end = 0;
    while (end < addedModes.size()) {
      const std::size_t start = end + 1;
      end = std::min(addedModes.find(',', start), addedModes.size());
      const std::string mode = addedModes.substr(start, end - start);
      EXPECT_NE(sessionMode.find("," + mode + ","), std::string::npos)
          << "the replaying session starts in " << mode;
    }
  }
  TimeZoneGuard zone("Europe/Berlin");

  StoreBuilder store;
  const int plain = store.addTitle({.type = "Book",
                                    .title = "Plain",
                                    .asin = "B0001",
                                    .upc = "9780000000001",
                                    .author = "Ann Author\nBob Writer",
                                    .publisher = "House",
                                    .genre = "Fiction\nClassics",
                                    .features = "Hardcover\nSigned",
                                    .mediaCount = "1",
                                    .published = "2004-05-01",
                                    .created = 232000000.5,
                                    .price = "12.5",
                                    .currentValue = "3.25",
                                    .paid = "10",
                                    .purchaseDate = "2005-02-03",
                                    .netRating = "4.5",
                                    .rating = "3",
                                    .hasExperienced = "1",
                                    .condition = "Good",
                                    .location = "Study",
                                    .owner = "Me",
                                    .associatedURL = "http://example.com/?a=1&b='2'",
                                    .notes = "First edition",
                                    .description = "<p>It's \"quoted\".</p>\n<p>Two</p>"});
  const std::string trickyTitle = "O'Brien's \\ \"Café\" Ñandú \xF0\x9F\x93\x9A";
  const int tricky = store.addTitle({.type = "Movie",
                                     .title = "Tricky",
                                     .fullTitle = trickyTitle,
                                     .author = "Line one\r\nLine two",
                                     .publisher = "Pub\\lisher's",
                                     .genre = "Drama\nCrime",
                                     .platform = "DVD \xC2\xA9",
                                     .created = 0.0,
                                     .currentValue = "7",
                                     .location = "Shelf 'A'",
                                     .notes = kTrickyNotes,
                                     .description = "HTML \\n literal \xE2\x82\xAC"});
  const int game = store.addTitle({.type = "VideoGame", .title = "Game", .created = 1.0e8});
  store.addShelf(kTrickyShelf, "S-KIDS", {plain, tricky});
  store.addShelf("Empty \\ shelf", "S-EMPTY");
  const int known = store.addPerson("ABCD-1234:ABPerson");
  const int unknown = store.addPerson("ZZZZ-9999:ABPerson");
  store.addLoan(known, plain, 233000000.0);
  store.addLoan(known, game, 234000000.0);
  store.addLoan(unknown, tricky, 235000000.0);
  useLibrary(store.write(dir / "Library.sqlite"));
  dir.write("contacts/people.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ABCD-1234:ABPerson\r\nN:O'Brien \\\\ Jr\\n"
            "Sr;Seán \xF0\x9F\x93\x9A;;;\r\nFN:Seán O'Brien\r\nEND:VCARD\r\n");
  modMain::ABBook = std::make_shared<AddressBook>(dir / "contacts");
  modMain::blExportBooks = modMain::blExportMovies = modMain::blExportGames = true;
  modMain::blExportShelves = modMain::blExportLoans = true;

  // Export to DB creates its database when asked.
  TestDatabase direct;
  direct.exec("DROP DATABASE `" + direct.name() + "`");
  useServer(direct.name());
  window->control<QCheckBox>("cbShelves").setChecked(true);
  window->control<QCheckBox>("cbLoans").setChecked(true);
  dialogs->answers.push_back(true);
  window->DoExport();
  ASSERT_EQ(statuses.back(), "Status: Done. 3 processed.")
      << testing::PrintToString(dialogs->shown);

  // The script creates a database of its own.
  TestDatabase replayed;
  replayed.exec("DROP DATABASE `" + replayed.name() + "`");
  modMain::mysqlDBName = replayed.name();
  const auto script = dir / "Vellumtide.sql";
  dialogs->files.push_back(script);
  window->DoMakeScript();
  ASSERT_EQ(statuses.back(), "Status: Done. 3 processed.");
  replay(script, addedModes);

  EXPECT_EQ(replayed.rows(titlesQuery(true)), direct.rows(titlesQuery(false)));
  EXPECT_EQ(replayed.rows(kShelvesQuery), direct.rows(kShelvesQuery));
  EXPECT_EQ(replayed.rows(kEntriesQuery), direct.rows(kEntriesQuery));
  EXPECT_EQ(replayed.rows(kBorrowersQuery), direct.rows(kBorrowersQuery));

  // Loans name their title by its store key in the script, by its UUID in Export to DB.
  const std::map<std::string, std::string> uuidOfKey = {
      {std::to_string(plain), store.uuidOf(plain)},
      {std::to_string(tricky), store.uuidOf(tricky)},
      {std::to_string(game), store.uuidOf(game)}};
  std::vector<std::string> replayedLoans;
  for (const std::string& row : replayed.rows(kLoansQuery)) {
    const auto first = row.find('|');
    const auto second = row.find('|', first + 1);
    const std::string key = row.substr(first + 1, second - first - 1);
    ASSERT_TRUE(uuidOfKey.contains(key)) << row;
    replayedLoans.push_back(row.substr(0, first + 1) + uuidOfKey.at(key) + row.substr(second));
  }
  EXPECT_EQ(replayedLoans, direct.rows(kLoansQuery));
  EXPECT_EQ(replayedLoans.size(), 3u);

  // The store's exact text, line breaks and all, whatever Export to DB does with it.
  const std::string trickyUuid = store.uuidOf(tricky);
  EXPECT_EQ(replayed.scalar("SELECT Title FROM titles WHERE UUID = '" + trickyUuid + "'"),
            trickyTitle);
  EXPECT_EQ(replayed.scalar("SELECT Author FROM titles WHERE UUID = '" + trickyUuid + "'"),
            "Line one\r\nLine two");
  EXPECT_EQ(replayed.scalar("SELECT myInfoNotes FROM titles WHERE UUID = '" + trickyUuid + "'"),
            kTrickyNotes);
  EXPECT_EQ(replayed.rows("SELECT shelfname FROM shelves WHERE uuid = 'S-KIDS'"),
            std::vector<std::string>{kTrickyShelf});
  EXPECT_EQ(replayed.rows("SELECT firstname, lastname FROM borrowers WHERE abuniqueid = "
                          "'ABCD-1234:ABPerson'"),
            std::vector<std::string>{"Seán \xF0\x9F\x93\x9A|O'Brien \\ Jr\nSr"});
  EXPECT_EQ(replayed.scalar("SELECT COUNT(*) FROM shelftitles WHERE shelfid IS NULL"), "0");
  // Empty text stays empty text.
  EXPECT_EQ(replayed.scalar("SELECT COUNT(*) FROM titles WHERE Comments = '' AND URL = ''"), "3");
}

INSTANTIATE_TEST_SUITE_P(SqlModes, ScriptReplayModeTest,
                         testing::Values(SessionMode{"Default", ""},
                                         SessionMode{"NoBackslashEscapes", ",NO_BACKSLASH_ESCAPES"},
                                         SessionMode{"AnsiNoBackslashEscapes",
                                                     ",ANSI,NO_BACKSLASH_ESCAPES"},
                                         SessionMode{"EmptyStringIsNull", ",EMPTY_STRING_IS_NULL"},
                                         SessionMode{"EmptyStringIsNullNoBackslashEscapes",
                                                     ",NO_BACKSLASH_ESCAPES,EMPTY_STRING_IS_NULL"}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Which export fills the latin1 database.
enum class Export { ToDB, Script };

class Latin1DatabaseTest : public ScriptReplayTest, public testing::WithParamInterface<Export> {};

TEST_P(Latin1DatabaseTest, TheCreatedTablesHoldFourByteCharacters) {
  VT_REQUIRE_MYSQL();
  const std::string books = "Books \xF0\x9F\x93\x9A";
  StoreBuilder store;
  const int title = store.addTitle({.type = "Book", .title = books, .created = 232000000.0});
  store.addShelf("Shelf \xF0\x9F\xA6\x84", "S-1", {title});
  const int person = store.addPerson("ABCD-1234:ABPerson");
  store.addLoan(person, title, 233000000.0);
  useLibrary(store.write(dir / "Library.sqlite"));
  dir.write("contacts/people.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ABCD-1234:ABPerson\r\nN:Smith "
            "\xF0\x9F\x98\x80;Ann \xF0\x9F\x8C\x8D;;;\r\nEND:VCARD\r\n");
  modMain::ABBook = std::make_shared<AddressBook>(dir / "contacts");
  modMain::blExportBooks = true;
  modMain::blExportShelves = modMain::blExportLoans = true;

  TestDatabase latin1;
  latin1.exec("ALTER DATABASE `" + latin1.name() +
              "` CHARACTER SET latin1 COLLATE latin1_swedish_ci");
  useServer(latin1.name());
  if (GetParam() == Export::ToDB) {
    // A first run into the existing, empty database makes every table and fills them all.
    window->control<QCheckBox>("cbShelves").setChecked(true);
    window->control<QCheckBox>("cbLoans").setChecked(true);
    dialogs->answers.push_back(true);
    window->DoExport();
    EXPECT_EQ(dialogs->questions, std::vector<std::string>{"The specified table does not exist. "
                                                           "Do you want to try to create it?"});
  } else {
    const auto script = dir / "Vellumtide.sql";
    dialogs->files.push_back(script);
    window->DoMakeScript();
    replay(script);
  }
  ASSERT_EQ(statuses.back(), "Status: Done. 1 processed.")
      << testing::PrintToString(dialogs->shown);
  EXPECT_TRUE(dialogs->messages.empty()) << testing::PrintToString(dialogs->messages);

  EXPECT_EQ(latin1.rows("SELECT TABLE_NAME, TABLE_COLLATION FROM information_schema.TABLES WHERE "
                        "TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME"),
            (std::vector<std::string>{"borrowers|utf8mb4_general_ci", "loans|utf8mb4_general_ci",
                                      "shelftitles|utf8mb4_general_ci",
                                      "shelves|utf8mb4_general_ci", "titles|utf8mb4_general_ci"}));
  EXPECT_EQ(latin1.scalar("SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA "
                          "WHERE SCHEMA_NAME = DATABASE()"),
            "latin1")
      << "the database itself is left as it is";
  EXPECT_EQ(latin1.rows("SELECT Title FROM titles"), std::vector<std::string>{books});
  EXPECT_EQ(latin1.rows("SELECT shelfname FROM shelves"),
            std::vector<std::string>{"Shelf \xF0\x9F\xA6\x84"});
  EXPECT_EQ(latin1.rows("SELECT firstname, lastname FROM borrowers"),
            std::vector<std::string>{"Ann \xF0\x9F\x8C\x8D|Smith \xF0\x9F\x98\x80"});
  EXPECT_EQ(latin1.scalar("SELECT COUNT(*) FROM loans"), "1");
}

INSTANTIATE_TEST_SUITE_P(Exports, Latin1DatabaseTest, testing::Values(Export::ToDB, Export::Script),
                         [](const auto& caseInfo) {
                           return std::string(caseInfo.param == Export::ToDB ? "ExportToDB"
                                                                             : "MakeScript");
                         });

// ---- clients that split the script in a multi-byte character set ----

// In gbk, big5, sjis and cp932 a byte of 0x81 or more followed by a backslash is one character,
// and the client splits the script into statements in its own character set, before the
// script's SET NAMES reaches the server.
class ClientCharacterSetTest : public ScriptReplayTest,
                               public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ScriptReplayTest::SetUp();
    clientCharacterSet = GetParam();
  }

  // Whatever a shell command run by the client left in its folder.
  std::vector<std::string> tracesOfCommands() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(clientFolder())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

// Rows that nothing keeps in order, in one order.
std::vector<std::string> sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// The shelf names that made those clients run a shell command: a backslash before the quote
// and one before the exclamation mark, each after a character whose last byte leads a
// two-byte character there ("€" for gbk, big5 and cp932, "Ł" for sjis).
TEST_P(ClientCharacterSetTest, MakeScriptsShelvesAndTitlesReplayExactlyAndRunNoCommand) {
  VT_REQUIRE_MYSQL();
  const std::vector<std::string> names = {
      "\xE2\x82\xAC\\'\xE2\x82\xAC\\! touch MARKER #", "\xC5\x81\\'\xC5\x81\\! touch MARKER #",
      "\xE8\xA1\xA8\\n \xE3\x82\xBD\\",  // 表 and ソ, whose second bytes are 0x5C in sjis
  };
  StoreBuilder store;
  std::vector<int> titles;
  for (const std::string& name : names) {
    titles.push_back(store.addTitle({.type = "Book", .title = name, .notes = name}));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    store.addShelf(names[i], "S-" + std::to_string(i), {titles[i]});
  }
  useLibrary(store.write(dir / "Library.sqlite"));
  modMain::blExportBooks = modMain::blExportShelves = true;

  TestDatabase replayed;
  replayed.exec("DROP DATABASE `" + replayed.name() + "`");
  modMain::mysqlDBName = replayed.name();
  modMain::mysqlTable = "titles";
  const auto script = dir / "Vellumtide.sql";
  dialogs->files.push_back(script);
  window->DoMakeScript();
  ASSERT_EQ(statuses.back(), "Status: Done. 3 processed.");
  replay(script);

  std::vector<std::string> expectedShelves;
  std::vector<std::string> expectedTitles;
  for (const std::string& name : names) {
    expectedShelves.push_back(hexOf(name));
    expectedTitles.push_back(hexOf(name) + "|" + hexOf(name));
  }
  EXPECT_EQ(replayed.rows("SELECT HEX(shelfname) FROM shelves ORDER BY uuid"), expectedShelves);
  // The store gives the titles in an order of its own.
  EXPECT_EQ(sorted(replayed.rows("SELECT HEX(Title), HEX(myInfoNotes) FROM titles")),
            sorted(expectedTitles));
  EXPECT_EQ(replayed.scalar("SELECT COUNT(*) FROM shelftitles WHERE shelfid IS NULL"), "0");
  EXPECT_TRUE(tracesOfCommands().empty()) << testing::PrintToString(tracesOfCommands());
}

// Values that would run a command or lose a piece if a name in the script stayed open in the
// client up to a backquote inside them.
const std::vector<std::string> kValuesAfterAnOpenName = {
    "!first",
    "`\r ' ;system touch MARKER;#",
    "x`a/*b*/c`y",
    "`\\! touch MARKER #",
};

// Database and table names with non-ASCII characters: where none stands right before a
// backquote, these clients read the names as the server does and the replay stores every value
// exactly; where one does, Make Script refuses the name before its save dialog and writes nothing.
TEST_P(ClientCharacterSetTest, NonAsciiNamesReplayExactlyOrAreRefused) {
  VT_REQUIRE_MYSQL();
  struct Case {
    const char* name;
    std::string databaseEnd;  // after a unique name and an underscore
    std::string table;
    const char* refusedSetting;  // none when the names are taken
  };
  const std::vector<Case> cases = {
      {"non-ASCII characters inside both names", "\xE8\xA1\xA8s", "\xE8\xA1\xA8s", nullptr},
      {"backquotes and backslashes beside them", "\xC5\x81\\x",
       "`\xE8\xA1\xA8s``\xE2\x82\xAC\\! touch MARKER `#", nullptr},
      {"a table name ending in a Chinese character", "", "\xE8\xA1\xA8", "table"},
      {"a table name ending in a Polish letter", "", "titles \xC5\x81", "table"},
      {"a database name ending in a Chinese character", "\xE8\xA1\xA8", "titles", "database"},
      {"a Chinese character right before a backquote", "", "\xE6\x9C\xAC`\\! touch MARKER #",
       "table"},
  };
  StoreBuilder store;
  for (const std::string& value : kValuesAfterAnOpenName) {
    store.addTitle({.type = "Book", .title = value});
  }
  useLibrary(store.write(dir / "Library.sqlite"));
  modMain::blExportBooks = true;
  std::vector<std::string> expected;
  for (const std::string& value : kValuesAfterAnOpenName) {
    expected.push_back(hexOf(value));
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestDatabase unique;
    TestDatabase replayed(unique.settings(), unique.name() + "_" + c.databaseEnd);
    replayed.exec("DROP DATABASE `" + replayed.name() + "`");
    modMain::mysqlDBName = replayed.name();
    modMain::mysqlTable = c.table;
    const auto script = dir / "Vellumtide.sql";
    std::filesystem::remove(script);
    dialogs->files = {script};
    dialogs->messages.clear();
    dialogs->saveFileRequests.clear();
    statuses.clear();

    window->DoMakeScript();

    if (c.refusedSetting != nullptr) {
      const std::string name = c.refusedSetting == std::string("table") ? c.table : replayed.name();
      ASSERT_EQ(dialogs->messages.size(), 1u);
      EXPECT_EQ(dialogs->messages[0].rfind(std::string("The MySQL ") + c.refusedSetting +
                                               " name \"" + name + "\" cannot go into a script",
                                           0),
                0u)
          << dialogs->messages[0];
      EXPECT_TRUE(dialogs->saveFileRequests.empty());
      EXPECT_FALSE(std::filesystem::exists(script));
      continue;
    }
    ASSERT_EQ(statuses.empty() ? "" : statuses.back(), "Status: Done. 4 processed.")
        << testing::PrintToString(dialogs->messages);
    replay(script);
    EXPECT_EQ(sorted(replayed.rows("SELECT HEX(Title) FROM `" +
                                   MySqlConnection::escapeName(c.table) + "`")),
              sorted(expected));
    EXPECT_TRUE(tracesOfCommands().empty()) << testing::PrintToString(tracesOfCommands());
  }
}

// Characters whose UTF-8 bytes pair with a backslash in some client character set, the five
// characters that are escaped, and pieces the client would take for commands or comments.
const std::vector<std::string> kPieces = {
    "a",
    "Z",
    "0",
    " ",
    "\\",
    "\\",
    "\\",
    "'",
    "\"",
    "`",
    "\n",
    "\r",
    std::string(1, '\0'),
    "\x1a",
    "#",
    "-- ",
    "/*",
    ";",
    "\\!",
    "\\! touch MARKER #",
    "\xE2\x82\xAC",      // €
    "\xC5\x81",          // Ł
    "\xE8\xA1\xA8",      // 表
    "\xE3\x82\xBD",      // ソ
    "\xC2\xA5",          // ¥
    "\xC3\xA9",          // é
    "\xE5\x8A\x9F",      // 功
    "\xF0\x9F\x98\x80",  // a four-byte character
};

// The characters of a UTF-8 text.
std::size_t charactersOf(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) {
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return count;
}

// A value of at most `limit` characters: its number, then random pieces.
std::string randomValue(std::mt19937& random, int number, std::size_t limit) {
  std::string value = std::to_string(number) + ":";
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, limit);
  const std::size_t wanted = std::min(limit, charactersOf(value) + length(random));
  while (true) {
    const std::string& piece = kPieces[pick(random)];
    if (charactersOf(value) + charactersOf(piece) > wanted) {
      return value;
    }
    value += piece;
  }
}

// Thousands of random values, in every kind of line the script writes: each is stored as it
// was, and no command runs.
TEST_P(ClientCharacterSetTest, RandomValuesInEveryKindOfLineReplayExactly) {
  VT_REQUIRE_MYSQL();
  std::mt19937 random(20240516);
  int number = 0;
  const auto value = [&](std::size_t limit) { return randomValue(random, ++number, limit); };

  TestDatabase replayed;
  std::string script;
  for (const std::string& line : script::schemaLines(replayed.name(), "titles")) {
    script += line + "\n";
  }
  std::vector<std::string> shelves, entries, borrowers, loans, titles;
  for (int record = 0; record < 150; ++record) {
    const std::string shelfName = value(255), shelfUuid = value(50), titleUuid = value(50);
    script += script::shelfLine(shelfName, shelfUuid) + "\n";
    script += script::shelfEntryLine(shelfUuid, titleUuid) + "\n";
    shelves.push_back(hexOf(shelfName) + "|" + hexOf(shelfUuid));
    entries.push_back(hexOf(shelfUuid) + "|" + hexOf(titleUuid));

    const std::string person = value(100), first = value(100), last = value(100);
    const std::string lent = value(50), due = value(32);
    script += script::borrowerLine(person, first, last) + "\n";
    script += script::loansDeleteLine(person) + "\n";
    script += script::loanLine(person, lent, due) + "\n";
    borrowers.push_back(hexOf(person) + "|" + hexOf(first) + "|" + hexOf(last));
    loans.push_back(hexOf(person) + "|" + hexOf(lent) + "|" + hexOf(due));

    MediaItem title;
    title.MediaType = "Book";
    std::string expected;
    for (std::string MediaItem::*property :
         {&MediaItem::Title, &MediaItem::Author, &MediaItem::Description, &MediaItem::uuid,
          &MediaItem::Publisher, &MediaItem::myInfoNotes, &MediaItem::myInfoOwner}) {
      title.*property = value(50);
      expected += (expected.empty() ? "" : "|") + hexOf(title.*property);
    }
    script += script::titleLine("titles", title) + "\n";
    titles.push_back(expected);
  }
  ASSERT_GT(number, 2000);
  const auto file = dir.write("random.sql", script);

  replay(file);

  EXPECT_EQ(replayed.rows("SELECT HEX(shelfname), HEX(uuid) FROM shelves ORDER BY id"), shelves);
  // The shelf entries have no key to keep their order.
  EXPECT_EQ(sorted(replayed.rows("SELECT HEX(shelfuuid), HEX(titleuuid) FROM shelftitles")),
            sorted(entries));
  EXPECT_EQ(replayed.rows("SELECT HEX(abuniqueid), HEX(firstname), HEX(lastname) FROM borrowers "
                          "ORDER BY id"),
            borrowers);
  EXPECT_EQ(replayed.rows("SELECT HEX(borrowerid), HEX(mediauuid), HEX(duedate) FROM loans ORDER "
                          "BY id"),
            loans);
  EXPECT_EQ(replayed.rows("SELECT HEX(Title), HEX(Author), HEX(Description), HEX(UUID), "
                          "HEX(Publisher), HEX(myInfoNotes), HEX(myInfoOwner) FROM titles ORDER "
                          "BY ID"),
            titles);
  EXPECT_TRUE(tracesOfCommands().empty()) << testing::PrintToString(tracesOfCommands());
}

INSTANTIATE_TEST_SUITE_P(ClientCharacterSets, ClientCharacterSetTest,
                         testing::Values("utf8mb4", "latin1", "gbk", "big5", "sjis", "cp932"),
                         [](const testing::TestParamInfo<const char*>& caseInfo) {
                           return std::string(caseInfo.param);
                         });

}  // namespace
}  // namespace vt::test
