// A save that MySQL refuses asks whether to go on: Yes goes on with the next row, No ends the
// phase (its commit and closing status follow) and the run goes on with the next phase. Titles,
// shelves and borrowers ask alike.
#include <gtest/gtest.h>

#include <QProgressBar>

#include "export/ExportRunFixture.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

const std::string kTooLongAsin(60, 'A');  // the asin column holds 50

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class FailedSavesTest : public ExportRunFixture {
 protected:
  void useTitlesStore() {
    StoreBuilder store;
    store.addTitle({.type = "Book", .title = "A", .uuid = "UUID-A"});
    store.addTitle({.type = "Book",
                    .title = "B",
                    .uuid = "UUID-B",
                    .asin = kTooLongAsin,
                    .cover = std::string("\xFF\xD8 b")});
    store.addTitle({.type = "Book", .title = "C", .uuid = "UUID-C"});
    store.addTitle({.type = "Music", .title = "M", .uuid = "UUID-M"});
    useLibrary(store.write(dir / "titles.sqlite"));
    modMain::blExportBooks = modMain::blExportAlbums = modMain::blExportImages = true;
    std::filesystem::create_directories(dir / "images");
    modMain::ImageExportDir = dir / "images";
  }

  void expectTheSaveQuestion(const std::string& column) {
    ASSERT_EQ(dialogs->questions.size(), 1u);
    const std::string& question = dialogs->questions[0];
    EXPECT_TRUE(startsWith(question,
                           "There was an error saving the item. Data too long for "
                           "column '" +
                               column + "'"))
        << question;
    EXPECT_TRUE(endsWith(question, " Do you want to continue?")) << question;
  }
};

struct TitleAnswerCase {
  const char* name;
  bool answer;
  Strings statuses;
  Strings listAtBookClose;
  Strings rows;
};

class FailedTitleSaveTest : public FailedSavesTest,
                            public testing::WithParamInterface<TitleAnswerCase> {};

// The store's second book cannot be saved (its ASIN is too long for the column): the run asks,
// the failed title is not stored and its cover is not copied, and the music phase runs.
TEST_P(FailedTitleSaveTest, AsksWhetherToGoOnWithTheType) {
  VT_REQUIRE_MYSQL();
  const TitleAnswerCase& c = GetParam();
  useTitlesStore();
  dialogs->answers = {c.answer};
  std::vector<Strings> listAtBookClose;
  QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
    if (text == "Status: Book processing complete!")
      listAtBookClose.push_back(listRows());
  });
  window->DoExport();
  expectTheSaveQuestion("ASIN");
  EXPECT_EQ(statuses, c.statuses);
  EXPECT_EQ(listAtBookClose, std::vector<Strings>{c.listAtBookClose});
  EXPECT_EQ(db.rows("SELECT UUID FROM titles ORDER BY ID"), c.rows);
  EXPECT_FALSE(std::filesystem::exists(dir / "images/Book")) << "no cover for the failed title";
}

INSTANTIATE_TEST_SUITE_P(
    YesAndNo, FailedTitleSaveTest,
    testing::Values(
        // Yes lists the failed title and goes on with the next one.
        TitleAnswerCase{"AnsweredYesIsListedAndTheTypeGoesOn",
                        true,
                        {"Status: Processing Books...", "Status: Processing Book... 2",
                         "Status: Processing Book... 3", "Status: Processing Book... 4",
                         "Status: Book processing complete!", "Status: Processing Music...",
                         "Status: Processing Music... 2", "Status: Music processing complete!",
                         "Status: Done. 4 processed."},
                        {"A", "B", "C"},
                        {"UUID-A", "UUID-C", "UUID-M"}},
        // No ends the type: the failed title counts but is not listed, the one after it is
        // never started, and what came before the failure is committed.
        TitleAnswerCase{"AnsweredNoEndsItsTypeAndTheNextTypeGoesOn",
                        false,
                        {"Status: Processing Books...", "Status: Processing Book... 2",
                         "Status: Book processing complete!", "Status: Processing Music...",
                         "Status: Processing Music... 2", "Status: Music processing complete!",
                         "Status: Done. 3 processed."},
                        {"A"},
                        {"UUID-A", "UUID-M"}}),
    [](const testing::TestParamInfo<TitleAnswerCase>& caseInfo) {
      return std::string(caseInfo.param.name);
    });

TEST_F(FailedSavesTest, AFailedShelfOrBorrowerSaveAsksTheSameQuestion) {
  VT_REQUIRE_MYSQL();
  const std::string longName(300, 'S');    // shelfname holds 255
  const std::string longPerson(150, 'p');  // abuniqueid holds 100
  StoreBuilder store;
  store.addShelf(longName, "SHELF-LONG");  // sorts first
  store.addShelf("Zed", "SHELF-ZED");
  store.addPerson(longPerson);  // the store's order
  store.addPerson("uid-later");
  store.addTitle({.type = "Tool", .title = "Saw", .uuid = "UUID-SAW"});
  useLibrary(store.write(dir / "people.sqlite"));

  struct Case {
    bool loans;
    bool answer;
    Strings phaseStatuses;
    const char* table;
    Strings rows;
    const char* column;
  };
  const Case cases[] = {
      {true,
       true,
       {"Status: Processing borrowers and loans...", "Status: Processing borrowers and loans... 2",
        "Status: Processing borrowers and loans... 3",
        "Status: Borrower and loan processing complete!"},
       "borrowers",
       {"uid-later"},
       "abuniqueid"},
      {true,
       false,
       {"Status: Processing borrowers and loans...",
        "Status: Borrower and loan processing complete!"},
       "borrowers",
       {},
       "abuniqueid"},
      {false,
       true,
       {"Status: Processing shelves...", "Status: Processing shelves... 2",
        "Status: Processing shelves... 3", "Status: helf processing complete!"},
       "shelves",
       {"SHELF-ZED"},
       "shelfname"},
      {false,
       false,
       {"Status: Processing shelves...", "Status: helf processing complete!"},
       "shelves",
       {},
       "shelfname"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + (c.answer ? " answered Yes" : " answered No"));
    db.exec("DELETE FROM borrowers");
    db.exec("DELETE FROM shelves");
    db.exec("DELETE FROM titles");
    clearFlags();
    checkLoans(c.loans);
    checkShelves(!c.loans);
    modMain::blExportTools = true;
    dialogs->answers = {c.answer};
    dialogs->questions.clear();
    statuses.clear();

    window->DoExport();

    expectTheSaveQuestion(c.column);
    Strings expected = c.phaseStatuses;
    for (const char* later : {"Status: Processing Tools...", "Status: Processing Tool... 2",
                              "Status: Tool processing complete!", "Status: Done. 1 processed."}) {
      expected.push_back(later);
    }
    EXPECT_EQ(statuses, expected) << "the run goes on with the next phase";
    const std::string key = c.loans ? "abuniqueid" : "uuid";
    EXPECT_EQ(db.rows("SELECT " + key + " FROM " + c.table), c.rows);
  }
}

}  // namespace
}  // namespace vt::test
