// Whether a run of Export to DB stored everything its settings ask for: what a command-line run
// turns into its exit status. A message, a failed save (whatever the answer) or a No makes it a
// failure; a Yes that creates what was missing does not.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "export/ExportRunFixture.h"

namespace vt::test {
namespace {

struct OutcomeCase {
  const char* name;
  bool titlesTableMissing;
  bool failingTitle;  // a title the server refuses (its ASIN is too long)
  bool databaseNameMissing;
  std::deque<bool> answers;
  bool succeeded;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) {
  *out << c.name;
}

class ExportOutcomeTest : public ExportRunFixture,
                          public testing::WithParamInterface<OutcomeCase> {};

TEST_P(ExportOutcomeTest, TellsWhetherEverythingWasStored) {
  VT_REQUIRE_MYSQL();
  const OutcomeCase& c = GetParam();
  StoreBuilder store;
  store.addTitle({.type = "Book", .title = "Emma", .uuid = "UUID-E"});
  if (c.failingTitle) {
    store.addTitle(
        {.type = "Book", .title = "Long", .uuid = "UUID-L", .asin = std::string(60, 'A')});
  }
  useLibrary(store.write(dir / "library.sqlite"));
  modMain::blExportBooks = true;
  if (c.titlesTableMissing) {
    db.exec("DROP TABLE titles");
  }
  if (c.databaseNameMissing) {
    modMain::mysqlDBName.clear();
  }
  dialogs->answers = c.answers;

  window->DoExport();

  EXPECT_EQ(window->lastExportSucceeded(), c.succeeded);
  EXPECT_TRUE(dialogs->answers.empty()) << "every prepared answer was asked for";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExportOutcomeTest,
    testing::Values(OutcomeCase{"EverythingStored", false, false, false, {}, true},
                    OutcomeCase{"TitlesTableCreatedOnYes", true, false, false, {true}, true},
                    OutcomeCase{"TitlesTableNotCreatedOnNo", true, false, false, {false}, false},
                    OutcomeCase{"FailedSaveAnsweredYes", false, true, false, {true}, false},
                    OutcomeCase{"FailedSaveAnsweredNo", false, true, false, {false}, false},
                    OutcomeCase{"RequiredSettingMissing", false, false, true, {}, false}),
    [](const testing::TestParamInfo<OutcomeCase>& caseInfo) { return caseInfo.param.name; });

}  // namespace
}  // namespace vt::test
