// The script against a real server: the mariadb client replays it into a fresh database, and
// every table then holds what Export to DB writes for the same store.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <cstdlib>
#include <map>

#include "platform/AddressBook.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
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

class ScriptReplayTest : public EngineFixture {
 protected:
  // Runs the mariadb client on the script; its password comes from a private option file.
  void replay(const std::filesystem::path& script) {
    const auto settings = *mySqlSettings();
    const auto options =
        dir.write("client.cnf",
                  "[client]\nhost=" + settings.host + "\nport=" + std::to_string(settings.port) +
                      "\nuser=" + settings.user + "\npassword=" + settings.password + "\n");
    std::filesystem::permissions(
        options, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto errors = dir / "client.err";
    const std::string command = "mariadb --defaults-file='" + options.string() + "' < '" +
                                script.string() + "' 2> '" + errors.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(errors);
  }
};

TEST_F(ScriptReplayTest, TheReplayedScriptHoldsWhatExportToDbWrites) {
  VT_REQUIRE_MYSQL();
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
                                     .notes = "tab\there\rcarriage, back\\slash, ctrl-z \x1a end",
                                     .description = "HTML \\n literal \xE2\x82\xAC"});
  const int game = store.addTitle({.type = "VideoGame", .title = "Game", .created = 1.0e8});
  store.addShelf("Kid's Room", "S-KIDS", {plain, tricky});
  store.addShelf("Empty \\ shelf", "S-EMPTY");
  const int known = store.addPerson("ABCD-1234:ABPerson");
  const int unknown = store.addPerson("ZZZZ-9999:ABPerson");
  store.addLoan(known, plain, 233000000.0);
  store.addLoan(known, game, 234000000.0);
  store.addLoan(unknown, tricky, 235000000.0);
  useLibrary(store.write(dir / "Library.sqlite"));
  dir.write("contacts/people.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ABCD-1234:ABPerson\r\nN:O'Brien;Seán;;;\r\n"
            "FN:Seán O'Brien\r\nEND:VCARD\r\n");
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
  replay(script);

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
            "tab\there\rcarriage, back\\slash, ctrl-z \x1a end");
  EXPECT_EQ(replayed.scalar("SELECT COUNT(*) FROM shelftitles WHERE shelfid IS NULL"), "0");
}

}  // namespace
}  // namespace vt::test
