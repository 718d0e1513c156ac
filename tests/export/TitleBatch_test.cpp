// Export to DB sends a phase's titles to MySQL in batches, and every title still ends as its own
// save would leave it: its own key, its own question when the server refuses it, its list row,
// row status and cover, and after a No or a closed window exactly the titles shown are stored.
// Each behaviour runs against every kind of server and table the batches treat apart: the
// shared test server (InnoDB, consecutive keys), a server that hands out keys without order
// within a statement (innodb_autoinc_lock_mode 2), and titles tables without transactions
// (Aria, MyISAM), which get no batches.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <optional>

#include "export/TitleBatchFixture.h"
#include "platform/Text.h"
#include "records/modMain.h"
#include "support/ExportDatabase.h"
#include "support/Joined.h"
#include "support/TcpProxy.h"

namespace vt::test {
namespace {

const std::string kTooLongAsin(60, 'A');  // the ASIN column holds 50

std::vector<Book> firstOf(const std::vector<Book>& all, std::size_t count) {
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

Strings titlesOf(const std::vector<Book>& shown) {
  Strings titles;
  for (const Book& book : shown) {
    titles.push_back(book.title);
  }
  return titles;
}

class TitleBatchTest : public TitleBatchFixture, public testing::WithParamInterface<ExportTarget> {
 protected:
  void SetUp() override {
    TitleBatchFixture::SetUp();
    if (GetParam().serverOptions.empty()) {
      VT_REQUIRE_MYSQL();
    }
    ASSERT_NO_FATAL_FAILURE(useTarget(GetParam()));
  }

  // Ten new books, the `later`th of the same UUID as the `earlier`th (the 5th and the 8th unless
  // said otherwise), which the server takes for the same: one row, holding the later book, under
  // the key the earlier one got, which its cover is then named after. A `refused` book is refused
  // by the server, and the question answered Yes.
  void expectOneRowForBoth(const std::string& earlierUuid, const std::string& laterUuid,
                           std::size_t earlier = 4, std::size_t later = 7,
                           std::optional<std::size_t> refused = std::nullopt) {
    recreateTables();
    std::vector<Book> store = books(10, "Press");
    store[earlier].uuid = earlierUuid;
    store[later].uuid = laterUuid;
    if (refused) {
      store[*refused].asin = kTooLongAsin;
      dialogs->answers = {true};
    }
    useStore(store);

    runExport();

    EXPECT_EQ(dialogs->questions,
              refused ? Strings{"There was an error saving the item. Data too long for column "
                                "'ASIN' at row 1 Do you want to continue?"}
                      : Strings{});
    EXPECT_EQ(listAtBookClose, titlesOf(store));
    std::vector<Book> stored;
    Strings byKey;
    for (std::size_t i = 0; i < store.size(); ++i) {
      const Book& book = store[i == earlier ? later : i];
      if (i != later && i != refused) {
        byKey.push_back(book.uuid + "|" + book.title);
        stored.push_back(book);
      }
    }
    EXPECT_EQ(storedBooks(), expectedRows(stored));
    EXPECT_EQ(db->rows("SELECT UUID, Title FROM titles WHERE MediaType = 'Book' ORDER BY ID"),
              byKey);
    expectCoversNamedByKeys(stored);
  }
};

const ExportTarget kTargets[] = {
    {"SharedServer", {}},
    {"UnorderedKeys", {"--innodb-autoinc-lock-mode=2"}},
    {"KeysInSteps", {"--auto-increment-increment=2"}},
    {"AriaTitlesTable", {}, "Aria"},
    {"MyISAMTitlesTable", {}, "MyISAM"},
    // As a MySQL server takes the rows: SQL text, keys counted from the first where they can be.
    {"SharedServerAsText", {}, "InnoDB", false},
    {"UnorderedKeysAsText", {"--innodb-autoinc-lock-mode=2"}, "InnoDB", false},
    {"KeysInStepsAsText", {"--auto-increment-increment=2"}, "InnoDB", false},
};

// A title in the middle of a batch that the server refuses: its save is retried on its own and
// asked about once. Yes stores every other title exactly once; No keeps the titles before it
// and never sends the ones after it, and the next media type follows. In a second export the
// titles keep their rows, and those that a No leaves out keep their old values.
TEST_P(TitleBatchTest, AFailedTitleInTheMiddleIsAskedAboutOnceAndTheOthersAreStoredOnce) {
  struct Case {
    const char* what;
    bool secondExport;
    bool answer;
  };
  const Case cases[] = {
      {"first export, answered Yes", false, true},
      {"first export, answered No", false, false},
      {"second export, answered Yes", true, true},
      {"second export, answered No", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recreateTables();
    const std::vector<Book> before = books(30, "First Press");
    std::map<std::string, std::string> keysBefore;
    if (c.secondExport) {
      ASSERT_NO_FATAL_FAILURE(exportFirst(before));
      keysBefore = keysByUuid();
    }
    std::vector<Book> now = c.secondExport ? books(30, "Second Press") : before;
    now[11].asin = kTooLongAsin;
    useStore(now);
    dialogs->answers = {c.answer};

    runExport();

    EXPECT_EQ(dialogs->questions,
              Strings{"There was an error saving the item. Data too long for column 'ASIN' at "
                      "row 1 Do you want to continue?"});
    const std::size_t shown = c.answer ? 30 : 11;
    Strings expectedStatuses = bookRowStatuses(static_cast<int>(shown));
    expectedStatuses.push_back("Status: Book processing complete!");
    EXPECT_EQ(statuses, joined({expectedStatuses, musicAndDone(c.answer ? 31 : 13)}));
    EXPECT_EQ(listAtBookClose, titlesOf(firstOf(now, shown)));

    std::vector<Book> saved = firstOf(now, 11);
    if (c.answer) {
      saved.insert(saved.end(), now.begin() + 12, now.end());
    }
    std::vector<Book> stored = saved;
    if (c.secondExport) {
      stored.push_back(before[11]);
      if (!c.answer) {
        stored.insert(stored.end(), before.begin() + 12, before.end());
      }
    }
    EXPECT_EQ(storedBooks(), expectedRows(stored));
    expectCoversNamedByKeys(saved);
    if (c.secondExport) {
      EXPECT_EQ(keysByUuid(), keysBefore) << "the rows are updated where they are";
    }
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM titles WHERE MediaType = 'Music'"), "1");
  }
}

// Every title's row has the key its save reported (the cover file is named after it), with
// batches of new titles, of known ones, and the two mixed; a second export updates the rows in
// place and leaves the columns it never writes as they were.
TEST_P(TitleBatchTest, EveryTitleHasTheKeyItsRowGotAndASecondExportUpdatesInPlace) {
  std::vector<Book> first = books(600, "First Press");
  // Values the connection escapes, in the first and last title of a batch and between them.
  for (const std::size_t i : {0u, 7u, 249u, 250u, 599u}) {
    first[i].title += " O'Brien \\ \"quoted\" \xC3\xBC \xF0\x9F\x99\x82";
    first[i].asin = "A'\\\"\n" + std::to_string(i);
    first[i].description = std::string("line\r\nwith \0 a NUL", 18) + " and 'quotes' \\ \x1A";
  }
  useStore(first);
  runExport();
  EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  Strings expectedStatuses = bookRowStatuses(600);
  expectedStatuses.push_back("Status: Book processing complete!");
  EXPECT_EQ(statuses, joined({expectedStatuses, musicAndDone(601)}));
  EXPECT_EQ(listAtBookClose, titlesOf(first));
  EXPECT_EQ(storedBooks(), expectedRows(first));
  for (const std::size_t i : {0u, 7u, 249u, 250u, 599u}) {
    EXPECT_EQ(db->scalar("SELECT Description FROM titles WHERE UUID = '" + first[i].uuid + "'"),
              first[i].description);
  }
  expectCoversNamedByKeys(first);
  const std::map<std::string, std::string> keys = keysByUuid();
  ASSERT_EQ(keys.size(), 601u);

  // Columns that only Load reads: a second export must leave them alone.
  db->exec(
      "UPDATE titles SET Director = CONCAT('Director ', ID), Stars = CONCAT('Stars ', ID), "
      "RunningTime = '90', TheatricalReleaseDate = CONCAT('1999-', ID)");
  const std::string untouched =
      "SELECT ID, Director, Stars, RunningTime, TheatricalReleaseDate FROM titles WHERE Director "
      "IS NOT NULL ORDER BY ID";
  const Strings columnsBefore = db->rows(untouched);
  ASSERT_EQ(columnsBefore.size(), 601u);

  // The second store has new books between the known ones, so batches of new and of known
  // titles take turns.
  std::vector<Book> second = books(600, "Second Press");
  std::vector<Book> added = books(50, "Second Press", 601);
  for (std::size_t i = 0; i < added.size(); ++i) {
    added[i].title = second[i * 12].title + " new";
  }
  for (const std::size_t i : {7u, 250u}) {
    second[i].title = first[i].title;
    second[i].asin = first[i].asin;
  }
  std::filesystem::remove_all(images() / "Book");
  useStore(joined({second, added}));
  runExport();

  EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  expectedStatuses = bookRowStatuses(650);
  expectedStatuses.push_back("Status: Book processing complete!");
  EXPECT_EQ(statuses, joined({expectedStatuses, musicAndDone(651)}));
  EXPECT_EQ(storedBooks(), expectedRows(joined({second, added})));
  expectCoversNamedByKeys(joined({second, added}));
  const std::map<std::string, std::string> keysAfter = keysByUuid();
  EXPECT_EQ(keysAfter.size(), 651u);
  for (const auto& [uuid, key] : keys) {
    EXPECT_EQ(keysAfter.count(uuid) ? keysAfter.at(uuid) : "<no row>", key) << uuid;
  }
  EXPECT_EQ(db->rows(untouched), columnsBefore);
}

// Closing the window while a batch is reported: the run ends after the row in progress and
// exactly the titles shown stay stored, with the keys their covers name; a second export leaves
// the titles after it as they were.
TEST_P(TitleBatchTest, ClosingTheWindowDuringABatchKeepsExactlyTheTitlesShown) {
  struct Case {
    const char* what;
    int titles;
    int closeAfter;  // the row whose status is shown when the window is closed
    bool secondExport;
  };
  const Case cases[] = {
      {"in the middle of a batch", 40, 5, false},
      {"at the first title", 40, 1, false},
      {"at the last title", 40, 40, false},
      {"in a later batch", 300, 260, false},
      {"in the middle of a batch of known titles", 40, 5, true},
      {"in a later batch of known titles", 300, 260, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recreateTables();
    const std::vector<Book> before = books(c.titles, "First Press");
    std::map<std::string, std::string> keysBefore;
    if (c.secondExport) {
      ASSERT_NO_FATAL_FAILURE(exportFirst(before));
      keysBefore = keysByUuid();
    }
    const std::vector<Book> now = c.secondExport ? books(c.titles, "Second Press") : before;
    useStore(now);
    window->show();
    bool closeRefused = false;
    const std::string closeAt = "Status: Processing Book... " + std::to_string(c.closeAfter + 1);
    const auto connection =
        QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
          if (text.toStdString() == closeAt) {
            closeRefused = !window->close();
          }
        });

    runExport();
    QObject::disconnect(connection);

    EXPECT_TRUE(closeRefused);
    const std::size_t shown = static_cast<std::size_t>(c.closeAfter);
    Strings expectedStatuses = bookRowStatuses(c.closeAfter);
    expectedStatuses.push_back("Status: Book processing complete!");
    EXPECT_EQ(statuses, expectedStatuses) << "no phase after it, no final status";
    EXPECT_EQ(listAtBookClose, titlesOf(firstOf(now, shown)));
    std::vector<Book> stored = firstOf(now, shown);
    if (c.secondExport) {
      stored.insert(stored.end(), before.begin() + c.closeAfter, before.end());
    }
    EXPECT_EQ(storedBooks(), expectedRows(stored));
    expectCoversNamedByKeys(firstOf(now, shown));
    if (c.secondExport) {
      EXPECT_EQ(keysByUuid(), keysBefore);
    }
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM titles WHERE MediaType = 'Music'"),
              c.secondExport ? "1" : "0")
        << "the album phase never ran";
    QApplication::processEvents();  // the close held back until the run ended
    EXPECT_FALSE(window->isVisible());
  }
}

// A title whose UUID names the same row as a new title read before it (the same text, or one the
// server's collation takes for it) waits until that title is stored, and then updates its row as
// its own save would: one row, holding the later title, under the earlier one's key.
TEST_P(TitleBatchTest, ATitleOfTheSameUuidAsANewOneBeforeItUpdatesThatOnesRow) {
  const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
      {"the same UUID",
       {"B1A7C0DE-0000-4000-8000-000000000555", "B1A7C0DE-0000-4000-8000-000000000555"}},
      {"the same UUID in small letters",
       {"B1A7C0DE-0000-4000-8000-000000000555", "b1a7c0de-0000-4000-8000-000000000555"}},
      {"another text in other letter case", {"Title-Five", "TITLE-five"}},
      {"a text with an accent in other letter case", {"\xC3\x9Cnique-5", "\xC3\xBCnique-5"}},
  };
  for (const auto& [what, uuids] : cases) {
    SCOPED_TRACE(what);
    expectOneRowForBoth(uuids.first, uuids.second);
  }
}

// The same after the server refused a title between the two, in the batch of the earlier one:
// the batch is taken back, and the key the earlier title had in it is forgotten with it, so the
// later title finds the key the earlier one's own save gave it.
TEST_P(TitleBatchTest, ATitleOfTheSameUuidAfterARefusedOneFindsTheKeyItsRowHasNow) {
  const std::string uuid = "B1A7C0DE-0000-4000-8000-000000000111";
  expectOneRowForBoth(uuid, uuid, 0, 8, 2);
}

// The same where the earlier UUID has a letter with an accent and the later one the plain letter,
// which the titles table's collation (utf8mb4_general_ci) takes for the same.
TEST_P(TitleBatchTest, APlainUuidAfterTheSameWithAnAccentUpdatesThatOnesRow) {
  expectOneRowForBoth("\xC3\x9Cnique-5", "Unique-5");
}

// A title finds the row that the server's own lookup by UUID finds, also where the run's index
// of keys would find another: of two rows of its UUID the one the server meets first, which in
// a table without transactions is the one that lies first, and in a table keyed in descending
// order the higher key, not the lower; and in a UUID column that pads no blanks, or holds
// bytes, no row of its UUID with a trailing blank.
TEST_P(TitleBatchTest, ATitleUpdatesTheRowTheServersLookupFinds) {
  const std::vector<Book> store = books(10, "Press");
  const std::string& uuid = store[2].uuid;
  struct Case {
    const char* what;
    const char* alteration;  // of the titles table, when it is not the usual one
    std::vector<std::pair<int, std::string>> rowsBefore;  // key and UUID, in the table's order
    const char* foundInInnoDb;                            // the key the server's lookup finds
    const char* foundElsewhere;
  };
  const Case cases[] = {
      {"two rows of its UUID, the higher key lying first",
       nullptr,
       {{19, uuid}, {3, uuid}},
       "3",
       "19"},
      {"two rows of its UUID in a table keyed in descending order",
       "DROP PRIMARY KEY, ADD PRIMARY KEY (ID DESC)",
       {{1, uuid}, {2, uuid}},
       "2",
       "1"},
      {"a row of its UUID with a trailing blank, in a column that pads no blanks",
       "MODIFY UUID VARCHAR(50) COLLATE utf8mb4_nopad_bin",
       {{3, uuid + " "}},
       "<none>",
       "<none>"},
      {"the same, without regard to letter case",
       "MODIFY UUID VARCHAR(50) COLLATE utf8mb4_general_nopad_ci",
       {{3, uuid + " "}},
       "<none>",
       "<none>"},
      {"the same, in a column of bytes",
       "MODIFY UUID VARBINARY(50)",
       {{3, uuid + " "}},
       "<none>",
       "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recreateTables();
    if (c.alteration != nullptr) {
      db->exec(std::string("ALTER TABLE titles ") + c.alteration);
    }
    for (const auto& [key, rowUuid] : c.rowsBefore) {
      db->exec("INSERT INTO titles (ID, UUID, Title, MediaType) VALUES (" + std::to_string(key) +
               ", '" + rowUuid + "', 'Before', 'Old')");
    }
    const std::string found = db->scalar("SELECT ID FROM titles WHERE uuid = '" + uuid + "'");
    ASSERT_EQ(found, titlesEngine == "InnoDB" ? c.foundInInnoDb : c.foundElsewhere);
    Strings keptOld;
    for (const auto& [key, rowUuid] : c.rowsBefore) {
      if (std::to_string(key) != found) {
        keptOld.push_back(std::to_string(key));
      }
    }
    std::sort(keptOld.begin(), keptOld.end());
    useStore(store);

    runExport();

    EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
    EXPECT_EQ(storedBooks(), expectedRows(store));
    const auto keyOf = [this](const Book& book) {
      return db->scalar("SELECT ID FROM titles WHERE MediaType = 'Book' AND Title = '" +
                        book.title + "'");
    };
    if (found != "<none>") {
      EXPECT_EQ(keyOf(store[2]), found) << "the row the server finds holds the title";
    }
    EXPECT_EQ(db->rows("SELECT ID FROM titles WHERE MediaType = 'Old' ORDER BY ID"), keptOld)
        << "the other rows keep what they held";
    std::map<std::string, std::string> covers;
    for (const Book& book : store) {
      covers[keyOf(book) + ".jpg"] = book.cover;
    }
    EXPECT_EQ(coverFiles(), covers);
  }
}

// The table's triggers fire as for each title's own save: an UPDATE trigger for a title that has
// a row, an INSERT trigger only for a new one, title after title; also for triggers made between
// two titles phases, after the run has read the table's keys. A trigger of each kind writes a
// log, and the insert trigger stamps the row it inserts.
TEST_P(TitleBatchTest, TriggersFireAsForEachTitlesOwnSave) {
  const auto albumsOf = [](std::vector<Book> made) {
    for (Book& album : made) {
      album.title.replace(0, 4, "Album");
    }
    return made;
  };
  // Twenty titles of each type stored before, ten more new.
  const std::vector<Book> booksNow = books(30, "Second Press");
  const std::vector<Book> albumsNow = albumsOf(books(30, "Second Label", 101));
  struct Case {
    const char* what;
    bool madeWhenTheAlbumsBegin;
  };
  for (const Case& c : {Case{"triggers made before the run", false},
                        Case{"triggers made when the album phase begins", true}}) {
    SCOPED_TRACE(c.what);
    recreateTables();
    db->exec("DROP TABLE IF EXISTS trigger_log");
    db->exec(
        "CREATE TABLE trigger_log (id INT AUTO_INCREMENT PRIMARY KEY, event VARCHAR(10),"
        " uuid VARCHAR(50)) ENGINE=InnoDB");
    useStore(books(20, "First Press"), albumsOf(books(20, "First Label", 101)));
    runExport();
    ASSERT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
    const std::map<std::string, std::string> keysBefore = keysByUuid();
    const auto makeTriggers = [this] {
      db->exec(
          "CREATE TRIGGER stamp BEFORE INSERT ON titles FOR EACH ROW BEGIN SET NEW.Comments = "
          "'set by insert trigger'; INSERT INTO trigger_log (event, uuid) VALUES ('insert', "
          "NEW.UUID); END");
      db->exec(
          "CREATE TRIGGER note BEFORE UPDATE ON titles FOR EACH ROW INSERT INTO trigger_log "
          "(event, uuid) VALUES ('update', NEW.UUID)");
    };
    if (!c.madeWhenTheAlbumsBegin) {
      makeTriggers();
    }
    const auto connection =
        QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
          if (c.madeWhenTheAlbumsBegin && text == "Status: Processing Music...") {
            makeTriggers();
          }
        });
    useStore(booksNow, albumsNow);

    runExport();
    QObject::disconnect(connection);

    EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
    EXPECT_TRUE(dialogs->messages.empty()) << testing::PrintToString(dialogs->messages);
    Strings log;
    Strings comments;
    for (const std::vector<Book>* phase : {&booksNow, &albumsNow}) {
      const bool triggered = !c.madeWhenTheAlbumsBegin || phase == &albumsNow;
      for (std::size_t i = 0; i < phase->size(); ++i) {
        const Book& title = (*phase)[i];
        const bool known = i < 20;
        if (triggered) {
          log.push_back((known ? "update|" : "insert|") + title.uuid);
        }
        comments.push_back(title.uuid + "|" + title.title + "|" +
                           (triggered && !known ? "set by insert trigger" : ""));
      }
    }
    EXPECT_EQ(db->rows("SELECT event, uuid FROM trigger_log ORDER BY id"), log);
    EXPECT_EQ(db->rows("SELECT UUID, Title, Comments FROM titles ORDER BY UUID"), comments);
    const std::map<std::string, std::string> keysAfter = keysByUuid();
    EXPECT_EQ(keysAfter.size(), 60u);
    for (const auto& [uuid, key] : keysBefore) {
      EXPECT_EQ(keysAfter.count(uuid) ? keysAfter.at(uuid) : "<no row>", key) << uuid;
    }
  }
}

// A title finds a row only under its UUID as the server stored it. Where a trigger stores the
// UUIDs of new rows in capitals, in a column that compares bytes, a later title of the same UUID
// in small letters finds no row, as its own lookup finds none, and gets one of its own.
TEST_P(TitleBatchTest, ATitleFindsARowOnlyUnderItsUuidAsTheServerStoredIt) {
  for (const char* shared : {"m-shared", "b1a7c0de-0000-4000-8000-0000000005a5"}) {
    SCOPED_TRACE(shared);
    recreateTables();
    db->exec("ALTER TABLE titles MODIFY UUID VARCHAR(50) COLLATE utf8mb4_bin");
    db->exec(
        "CREATE TRIGGER capitals BEFORE INSERT ON titles FOR EACH ROW SET NEW.UUID = "
        "UPPER(NEW.UUID)");
    std::vector<Book> store = books(10, "Press");
    store[4].uuid = store[7].uuid = shared;
    useStore(store);

    runExport();

    EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
    Strings rows;
    std::map<std::string, std::string> covers;
    for (const Book& book : store) {
      rows.push_back(book.title + "|" + toUpper(book.uuid));
      const std::string key =
          db->scalar("SELECT ID FROM titles WHERE Title = '" + book.title + "'");
      covers[key + ".jpg"] = book.cover;
    }
    EXPECT_EQ(db->rows("SELECT Title, UUID FROM titles WHERE MediaType = 'Book' ORDER BY Title"),
              rows)
        << "every title has a row of its own";
    EXPECT_EQ(coverFiles(), covers);
  }
}

// Keys beyond 32 bits, in a titles table whose key was widened to BIGINT: every title's row has
// the key the server gave it, which names its cover, and a second export finds the rows under
// those keys and updates them in place.
TEST_P(TitleBatchTest, KeysBeyond32BitsAreKeptAsTheServerGaveThem) {
  db->exec(
      "ALTER TABLE titles MODIFY ID BIGINT NOT NULL AUTO_INCREMENT, AUTO_INCREMENT = 3000000000");
  const std::vector<Book> first = books(300, "First Press");
  useStore(first);
  runExport();
  EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  EXPECT_EQ(storedBooks(), expectedRows(first));
  expectCoversNamedByKeys(first);
  const std::map<std::string, std::string> keys = keysByUuid();
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM titles WHERE ID >= 3000000000"), "301");

  const std::vector<Book> second = joined({books(300, "Second Press"), books(50, "New", 301)});
  std::filesystem::remove_all(images() / "Book");
  useStore(second);
  runExport();

  EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  EXPECT_EQ(storedBooks(), expectedRows(second));
  expectCoversNamedByKeys(second);
  const std::map<std::string, std::string> keysAfter = keysByUuid();
  for (const auto& [uuid, key] : keys) {
    EXPECT_EQ(keysAfter.count(uuid) ? keysAfter.at(uuid) : "<no row>", key) << uuid;
  }
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM titles WHERE ID >= 3000000000"), "351");
}

INSTANTIATE_TEST_SUITE_P(Servers, TitleBatchTest, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<ExportTarget>& target) {
                           return std::string(target.param.name);
                         });

// Servers that are not strict (sql_mode empty): a value too long for its column is cut to fit,
// with a warning, where a strict server refuses it.
const ExportTarget kNotStrictTargets[] = {
    {"Arrays", {"--sql-mode="}},
    {"Text", {"--sql-mode="}, "InnoDB", false},
    // One INSERT per new title, where the server hands out keys without order.
    {"OneInsertEach", {"--sql-mode=", "--innodb-autoinc-lock-mode=2"}, "InnoDB", false},
    {"MyISAMTitlesTable", {"--sql-mode="}, "MyISAM"},
};

class TitleBatchNotStrictTest : public TitleBatchFixture,
                                public testing::WithParamInterface<ExportTarget> {
 protected:
  void SetUp() override {
    TitleBatchFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(useTarget(GetParam()));
  }
};

// In a UUID column too narrow for the UUIDs, the server stores each one cut. A later title of
// the same UUID as sent finds no row, as its own lookup finds none (the row holds the cut UUID),
// and gets a row of its own; the cut is told.
TEST_P(TitleBatchNotStrictTest, ATitleFindsNoRowUnderAUuidTheServerCut) {
  db->exec("ALTER TABLE titles MODIFY UUID VARCHAR(8)");
  std::vector<Book> store = books(10, "Press");
  store[4].uuid = store[7].uuid = "SHARED-UUID-OF-TWO";
  useStore(store);

  runExport();

  EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  ASSERT_FALSE(dialogs->messages.empty());
  EXPECT_TRUE(dialogs->messages[0].starts_with(
      "The server gave 10 warnings while storing the Book titles; the first: Data truncated for "
      "column 'UUID' at row "))
      << dialogs->messages[0];
  Strings rows;
  std::map<std::string, std::string> covers;
  for (const Book& book : store) {
    rows.push_back(book.title + "|" + book.uuid.substr(0, 8));
    const std::string key = db->scalar("SELECT ID FROM titles WHERE Title = '" + book.title + "'");
    covers[key + ".jpg"] = book.cover;
  }
  EXPECT_EQ(db->rows("SELECT Title, UUID FROM titles WHERE MediaType = 'Book' ORDER BY Title"),
            rows)
      << "every title has a row of its own";
  EXPECT_EQ(coverFiles(), covers);
  EXPECT_FALSE(window->lastExportSucceeded());
}

INSTANTIATE_TEST_SUITE_P(Servers, TitleBatchNotStrictTest, testing::ValuesIn(kNotStrictTargets),
                         [](const testing::TestParamInfo<ExportTarget>& target) {
                           return std::string(target.param.name);
                         });

class TitleBatchOnTheSharedServerTest : public TitleBatchFixture {
 protected:
  void SetUp() override {
    TitleBatchFixture::SetUp();
    if (mySqlSettings()) {
      useTarget(kTargets[0]);
    }
  }
};

// Batches write every column exactly as title-by-title saves do: the same store exported into a
// titles table that takes batches and into one that does not (MyISAM) gives the same rows, for
// new titles and for known ones.
TEST_F(TitleBatchOnTheSharedServerTest, BatchedTitlesAreWrittenAsTitleByTitleSavesWriteThem) {
  VT_REQUIRE_MYSQL();
  const auto storeOf = [this](const std::string& edition) {
    StoreBuilder store;
    for (int i = 1; i <= 300; ++i) {
      const std::string n = std::to_string(i);
      store.addTitle({.type = "Book",
                      .title = "Book " + std::to_string(1000 + i),
                      .fullTitle = i % 3 == 0 ? "Full " + n + " " + edition : std::string(),
                      .uuid = "UUID-" + n,
                      .asin = "ASIN-" + n,
                      .upc = "0" + n,
                      .author = "First Author\nSecond " + edition,
                      .publisher = "Pub'" + edition,
                      .genre = "Fiction\nHistory",
                      .features = "Hardcover\r\nSigned",
                      .platform = "Paper",
                      .mpaaRating = "PG",
                      .mediaCount = n,
                      .published = "2003-12-0" + std::to_string(i % 9 + 1),
                      .created = 232000000.75 + 3600.0 * i,
                      .price = "19.9" + std::to_string(i % 10),
                      .currentValue = "7.5",
                      .paid = "4.25",
                      .purchaseDate = "2005-06-07",
                      .netRating = "4.5",
                      .rating = std::to_string(i % 5),
                      .hasExperienced = std::to_string(i % 2),
                      .condition = "Good",
                      .location = "Shelf " + edition,
                      .owner = "Me",
                      .associatedURL = "http://example.org/" + n,
                      .notes = "Note \\ " + edition,
                      .description = i % 4 == 0
                                         ? std::optional<std::string>("<p>About " + n + "</p>")
                                         : std::nullopt,
                      .cover = "\xFF\xD8 " + n});
    }
    store.addTitle({.type = "Music", .title = "Album", .uuid = "UUID-ALBUM"});
    return store.write(dir / ("store-" + edition + ".sqlite"));
  };
  const std::filesystem::path first = storeOf("one");
  const std::filesystem::path second = storeOf("two");
  // Every column but the key, in the order of the titles' UUIDs.
  const auto everyColumn = [this] {
    Strings rows = db->rows("SELECT * FROM titles ORDER BY UUID");
    for (std::string& row : rows) {
      row.erase(0, row.find('|'));
    }
    return rows;
  };
  std::map<std::string, Strings> written;  // by engine and export
  for (const char* engine : {"InnoDB", "MyISAM"}) {
    SCOPED_TRACE(engine);
    titlesEngine = engine;
    recreateTables();
    useLibrary(first);
    runExport();
    EXPECT_TRUE(dialogs->questions.empty());
    written[std::string(engine) + " first"] = everyColumn();
    useLibrary(second);
    runExport();
    EXPECT_TRUE(dialogs->questions.empty());
    written[std::string(engine) + " second"] = everyColumn();
  }
  ASSERT_EQ(written["InnoDB first"].size(), 301u);
  EXPECT_EQ(written["InnoDB first"], written["MyISAM first"]);
  EXPECT_EQ(written["InnoDB second"], written["MyISAM second"]);
  EXPECT_NE(written["InnoDB first"], written["InnoDB second"]);
}

// The run's index of keys belongs to the table it was read from: a titles phase into another
// table (its name changed during the run) finds its titles there, inserting those that table does
// not hold, and never writes over the rows of that table that have the keys the first one gave.
TEST_F(TitleBatchOnTheSharedServerTest, ATitlesPhaseIntoAnotherTableFindsItsTitlesThere) {
  VT_REQUIRE_MYSQL();
  std::vector<Book> albums = books(30, "Label", 101);
  StoreBuilder builder;
  for (const Book& book : books(30, "Press")) {
    builder.addTitle({.type = "Book", .title = book.title, .uuid = book.uuid, .cover = book.cover});
  }
  for (Book& album : albums) {
    album.title.replace(0, 4, "Album");
    builder.addTitle(
        {.type = "Music", .title = album.title, .uuid = album.uuid, .cover = album.cover});
  }
  useLibrary(builder.write(dir / "store.sqlite"));
  runExport();
  ASSERT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  const std::string albumRows = "SELECT ID, UUID, Title FROM titles WHERE MediaType = 'Music'";
  const Strings albumsInTitles = db->rows(albumRows);
  ASSERT_EQ(albumsInTitles.size(), 30u);
  // Another table whose rows have the keys the albums have in the first.
  db->exec("CREATE TABLE titles_b LIKE titles");
  for (int id = 1; id <= 60; ++id) {
    db->exec("INSERT INTO titles_b (ID, UUID, Title, MediaType) VALUES (" + std::to_string(id) +
             ", 'OTHER-" + std::to_string(id) + "', 'Other', 'Other')");
  }
  std::filesystem::remove_all(images() / "Music");
  const auto connection =
      QObject::connect(window.get(), &Window1::statusShown, [](const QString& text) {
        if (text == "Status: Processing Music...") {
          modMain::mysqlTable = "titles_b";
        }
      });

  runExport();
  QObject::disconnect(connection);
  modMain::mysqlTable = "titles";

  EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  EXPECT_TRUE(dialogs->messages.empty()) << testing::PrintToString(dialogs->messages);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM titles_b WHERE MediaType = 'Other' AND Title = "
                       "'Other' AND UUID = CONCAT('OTHER-', ID)"),
            "60")
      << "the rows of the other table stay as they were";
  Strings expected;
  std::map<std::string, std::string> coverByUuid;
  for (const Book& album : albums) {
    expected.push_back(album.uuid + "|" + album.title);
    coverByUuid[album.uuid] = album.cover;
  }
  EXPECT_EQ(db->rows("SELECT UUID, Title FROM titles_b WHERE MediaType = 'Music' ORDER BY Title"),
            expected);
  EXPECT_EQ(db->rows(albumRows), albumsInTitles) << "the first table's albums stay as they were";
  std::map<std::string, std::string> covers;
  for (const std::string& row :
       db->rows("SELECT ID, UUID FROM titles_b WHERE MediaType = 'Music'")) {
    const std::size_t bar = row.find('|');
    covers[row.substr(0, bar) + ".jpg"] = coverByUuid[row.substr(bar + 1)];
  }
  EXPECT_EQ(everythingBelow(images() / "Music"), covers);
}

// A description that the batches' budget cannot hold with other titles goes alone; one that the
// column cannot hold is refused as its own save is, and asked about.
TEST_F(TitleBatchOnTheSharedServerTest, ATooLongDescriptionIsRefusedAsItsOwnSaveWouldBe) {
  VT_REQUIRE_MYSQL();
  std::vector<Book> store = books(20, "Press");
  store[7].description = std::string(10 * 1024 * 1024, 'd');
  store[8].description = std::string(60000, 'e');  // the column holds 65,535 bytes
  useStore(store);
  dialogs->answers = {true};

  runExport();

  EXPECT_EQ(dialogs->questions,
            Strings{"There was an error saving the item. Data too long for column 'Description' "
                    "at row 1 Do you want to continue?"});
  Strings expectedStatuses = bookRowStatuses(20);
  expectedStatuses.push_back("Status: Book processing complete!");
  EXPECT_EQ(statuses, joined({expectedStatuses, musicAndDone(21)}));
  std::vector<Book> stored = store;
  stored.erase(stored.begin() + 7);
  EXPECT_EQ(storedBooks(), expectedRows(stored));
  EXPECT_EQ(db->scalar("SELECT Description FROM titles WHERE UUID = '" + store[8].uuid + "'"),
            store[8].description);
  expectCoversNamedByKeys(stored);
}

// A commit that the network cuts off after the phase's titles went in batches: nothing of the
// phase stays, and a second export's rows keep what they held.
TEST_F(TitleBatchOnTheSharedServerTest, ACommitCutOffAfterSeveralBatchesStoresNothingOfThePhase) {
  VT_REQUIRE_MYSQL();
  TcpProxy proxy(db->settings().host, db->settings().port);
  for (const bool secondExport : {false, true}) {
    SCOPED_TRACE(secondExport ? "second export" : "first export");
    recreateTables();
    modMain::mysqlPort = db->settings().port;
    const std::vector<Book> before = books(300, "First Press");
    if (secondExport) {
      ASSERT_NO_FATAL_FAILURE(exportFirst(before));
    }
    useStore(books(300, "Second Press"));
    modMain::mysqlPort = proxy.port();
    const auto connection =
        QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
          if (text == "Status: Processing Books...") {
            proxy.cutAtNextCommit();
          }
        });
    const int cutsBefore = proxy.commitsCut();

    runExport();
    QObject::disconnect(connection);

    EXPECT_EQ(proxy.commitsCut(), cutsBefore + 1);
    EXPECT_EQ(dialogs->messages,
              Strings{"It is not known whether the Book titles were stored: Lost connection to "
                      "server during query. Running the export again updates the rows it finds."});
    Strings expected = bookRowStatuses(300);
    expected.push_back("Status: Ready");
    EXPECT_EQ(statuses, expected) << "no closing status, no further phase";
    // The lost session ends on the server: its export lock is free again.
    expectExportLockFreed(*db);
    EXPECT_EQ(storedBooks(), expectedRows(secondExport ? before : std::vector<Book>{}));
  }
}

// Where the server allows small statements only (max_allowed_packet 64 KiB, so a batch holds
// 16 KiB at most), titles go in many batches and a description far larger than a batch goes
// alone; every title is stored exactly, with its key.
TEST_F(TitleBatchFixture, TitlesLargerThanABatchGoAloneAndAllAreStoredExactly) {
  ASSERT_NO_FATAL_FAILURE(useTarget({"SmallPackets", {"--max-allowed-packet=65536"}, "InnoDB"}));
  std::vector<Book> store = books(200, "Press");
  for (std::size_t i = 0; i < store.size(); i += 9) {
    store[i].description = std::string(3000 + i, static_cast<char>('a' + i % 26));
  }
  store[100].description = std::string(60000, 'x');
  store[101].description = std::string(16 * 1024, 'y');
  useStore(store);

  runExport();

  EXPECT_TRUE(dialogs->questions.empty()) << testing::PrintToString(dialogs->questions);
  EXPECT_TRUE(dialogs->messages.empty()) << testing::PrintToString(dialogs->messages);
  EXPECT_EQ(storedBooks(), expectedRows(store));
  std::map<std::string, std::string> descriptions;  // by UUID, "<NULL>" for NULL
  for (const std::string& row : db->rows("SELECT UUID, Description FROM titles")) {
    const std::size_t bar = row.find('|');
    descriptions.emplace(row.substr(0, bar), row.substr(bar + 1));
  }
  for (const Book& book : store) {
    const auto description = descriptions.find(book.uuid);
    EXPECT_EQ(description != descriptions.end() ? description->second : "<none>",
              book.description.value_or(""))
        << book.title;
  }
  expectCoversNamedByKeys(store);
}

}  // namespace
}  // namespace vt::test
