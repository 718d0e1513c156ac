/*
 * Builds the books, targets and checks of the title-batch export tests. useTarget must run first:
 * it fills `db`, which recreateTables, storedBooks, keysByUuid and the cover checks all read, and
 * it hooks the window's status signal to record the list at the Book phase's close. A test then
 * writes a store with useStore and calls runExport, which clears the previous run's statuses and
 * dialog records. Rows are compared as sorted '|'-joined strings, so the order the export stores
 * them in does not matter.
 */
#include "export/TitleBatchFixture.h"

#include <QCheckBox>
#include <algorithm>
#include <cstdio>

#include "platform/Date.h"
#include "records/modMain.h"
#include "support/ExportDatabase.h"

namespace vt::test {

namespace {

// A UUID in its usual form, one per number.
std::string uuidOf(int number) {
  char text[40];
  // Twelve zero-padded digits give 36 characters, e.g. number 5 ends in "000000000005".
  std::snprintf(text, sizeof text, "B1A7C0DE-0000-4000-8000-%012d", number);
  return text;
}

std::string numbered(const char* prefix, int number) {
  char text[24];
  // Zero-padding to four digits keeps text order equal to number order below 10000, e.g. "Book
  // 0007" before "Book 0012".
  std::snprintf(text, sizeof text, "%s%04d", prefix, number);
  return text;
}

}  // namespace

std::vector<Book> books(int count, const std::string& publisher, int first) {
  std::vector<Book> made;
  for (int number = first; number < first + count; ++number) {
    // Each number adds one day to `created`, so every book has its own creation time; the cover
    // ends in the book's UUID, so no two covers have the same bytes.
    made.push_back({.title = numbered("Book ", number),
                    .uuid = uuidOf(number),
                    .asin = numbered("ASIN", number),
                    .publisher = publisher,
                    .created = 232000000.5 + 86400.0 * number,
                    .description = std::nullopt,
                    .cover = "\xFF\xD8\xFF\xE0 cover of " + uuidOf(number)});
  }
  return made;
}

void TitleBatchFixture::useTarget(const ExportTarget& target) {
  titlesEngine = target.titlesEngine;
  // No server options means the shared server; ASSERT_* returns from this void method, so callers
  // wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
  if (target.serverOptions.empty()) {
    ASSERT_TRUE(mySqlSettings()) << "no shared test server";
    db.emplace();
  } else {
    server.emplace(target.serverOptions);
    ASSERT_TRUE(server->started()) << server->failure();
    db.emplace(server->settings(), "library");
  }
  useServer(db->settings(), db->name());

  clearFlags();
  window->control<QCheckBox>("cbShelves").setChecked(false);
  window->control<QCheckBox>("cbLoans").setChecked(false);
  modMain::blExportBooks = modMain::blExportAlbums = modMain::blExportImages = true;
  modMain::ImageExportDir = images();
  modMain::ImageExportDirName = images().string();
  // `arrays` is captured by value; the switch is made when the Book phase begins because each run
  // makes its connection anew.
  QObject::connect(
      window.get(), &Window1::statusShown, [this, arrays = target.arrays](const QString& text) {
        if (!arrays && text == "Status: Processing Books...") {
          modMain::mysql().useArrays = false;  // the run's connection, made anew for each run
        }
        if (text == "Status: Book processing complete!") {
          listAtBookClose = listRows();
        }
      });
  // Runs last because it needs `db` and `titlesEngine` set above.
  recreateTables();
}

void TitleBatchFixture::recreateTables() {
  db->exec("DROP TABLE IF EXISTS `titles`, `shelves`, `shelftitles`, `borrowers`, `loans`");
  createExportTables(*db, "titles");
  db->exec("ALTER TABLE titles ENGINE=" + titlesEngine);
  // Emptying the image folder leaves coverFiles with only the next run's covers.
  std::filesystem::remove_all(images());
  std::filesystem::create_directories(images());
}

void TitleBatchFixture::useStore(const std::vector<Book>& store, const std::vector<Book>& albums) {
  StoreBuilder builder;
  const auto add = [&builder](const char* type, const Book& book) {
    builder.addTitle({.type = type,
                      .title = book.title,
                      .uuid = book.uuid,
                      .asin = book.asin,
                      .publisher = book.publisher,
                      .created = book.created,
                      .description = book.description,
                      .cover = book.cover});
  };
  for (const Book& book : store) {
    add("Book", book);
  }
  for (const Book& album : albums) {
    add("Music", album);
  }
  // One album is always added so a Music phase follows the books, as musicAndDone expects.
  if (albums.empty()) {
    builder.addTitle({.type = "Music", .title = "Album", .uuid = "UUID-ALBUM"});
  }
  // The counter gives each store its own file, e.g. store1.sqlite then store2.sqlite, so a second
  // store never overwrites the first.
  useLibrary(builder.write(dir / ("store" + std::to_string(++storeCount) + ".sqlite")));
}

void TitleBatchFixture::runExport() {
  statuses.clear();
  dialogs->shown.clear();
  dialogs->questions.clear();
  dialogs->messages.clear();
  listAtBookClose.clear();
  window->DoExport();
}

void TitleBatchFixture::exportFirst(const std::vector<Book>& first) {
  useStore(first);
  runExport();
  ASSERT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  ASSERT_EQ(storedBooks(), expectedRows(first));
  // The first export's covers are removed so a later cover check sees only the second export's.
  std::filesystem::remove_all(images() / "Book");
}

Strings TitleBatchFixture::bookRowStatuses(int rowsDone) {
  Strings expected = {"Status: Processing Books..."};
  for (int row = 1; row <= rowsDone; ++row) {
    // Row statuses count from 2: rowsDone 3 gives "... 2", "... 3", "... 4".
    expected.push_back("Status: Processing Book... " + std::to_string(row + 1));
  }
  return expected;
}

Strings TitleBatchFixture::musicAndDone(int totalItems) {
  return {"Status: Processing Music...", "Status: Processing Music... 2",
          "Status: Music processing complete!",
          "Status: Done. " + std::to_string(totalItems) + " processed."};
}

Strings TitleBatchFixture::storedBooks() const {
  Strings stored = db->rows(
      "SELECT UUID, Title, ASIN, Publisher, systemCreated FROM titles WHERE MediaType = 'Book'");
  // Sorted the same way as expectedRows, so the two compare regardless of storage order.
  std::sort(stored.begin(), stored.end());
  return stored;
}

Strings TitleBatchFixture::expectedRows(const std::vector<Book>& stored) {
  Strings rows;
  for (const Book& book : stored) {
    rows.push_back(book.uuid + "|" + book.title + "|" + book.asin + "|" + book.publisher + "|" +
                   storeTimeToLocalSql(book.created));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::map<std::string, std::string> TitleBatchFixture::keysByUuid() const {
  std::map<std::string, std::string> keys;
  for (const std::string& row : db->rows("SELECT UUID, ID FROM titles")) {
    const std::size_t bar = row.find('|');
    // emplace keeps the first key for a UUID and returns false for any later row of it, which is
    // reported.
    const bool first = keys.emplace(row.substr(0, bar), row.substr(bar + 1)).second;
    EXPECT_TRUE(first) << "a second row for " << row.substr(0, bar);
  }
  return keys;
}

std::map<std::string, std::string> TitleBatchFixture::coverFiles() const {
  const std::filesystem::path folder = images() / "Book";
  // A missing folder counts as no covers, so an empty expectation passes.
  return std::filesystem::exists(folder) ? everythingBelow(folder)
                                         : std::map<std::string, std::string>{};
}

void TitleBatchFixture::expectCoversNamedByKeys(const std::vector<Book>& covered) const {
  const std::map<std::string, std::string> keys = keysByUuid();
  std::map<std::string, std::string> expected;
  for (const Book& book : covered) {
    const auto key = keys.find(book.uuid);
    // A book without a row fails the test but the others are still checked.
    if (key == keys.end()) {
      ADD_FAILURE() << "no row for " << book.title;
      continue;
    }
    expected[key->second + ".jpg"] = book.cover;
  }
  EXPECT_EQ(coverFiles(), expected);
}

}  // namespace vt::test
