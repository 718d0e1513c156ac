// A record's child rows (shelf entries, loans) are replaced as one unit: the delete of the
// earlier rows, then the new rows, in one INSERT where the table takes batches. When the delete
// or a row fails, the unit goes back to the rows from before, and the first failing row's own
// error is the save's message (a refused batch is retried row by row to find it). A table without
// transactions takes one INSERT per row and cannot go back.
#include "records/RecordStatements.h"

#include <gtest/gtest.h>

#include <optional>

#include "records/SideTablesFixture.h"

namespace vt::test {
namespace {

using Rows = std::vector<std::string>;

const std::string kTooLongTitleUuid(51, 'x');  // titleuuid holds 50

class ReplaceChildRowsTest : public SideTablesTest {};

// Replaces shelf-1's entries by six new ones, the given one refused (or, with refused = 6, the
// delete), on a shelftitles table of the given engine.
TEST_F(ReplaceChildRowsTest, ARefusedDeleteOrChildTakesTheUnitBackWhereTheTableCan) {
  constexpr std::size_t kDelete = 6;
  struct Case {
    const char* engine;
    std::optional<std::size_t> refused;  // the child the server refuses, or kDelete
  };
  const Case cases[] = {
      {"InnoDB", std::nullopt}, {"InnoDB", 0}, {"InnoDB", 2}, {"InnoDB", 5}, {"InnoDB", kDelete},
      {"MyISAM", std::nullopt}, {"MyISAM", 0}, {"MyISAM", 2}, {"MyISAM", 5}, {"MyISAM", kDelete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.engine) + ", refused " +
                 (!c.refused              ? std::string("nothing")
                  : *c.refused == kDelete ? std::string("the delete")
                                          : "child " + std::to_string(*c.refused)));
    const bool transactional = std::string(c.engine) == "InnoDB";
    db().exec("DROP TABLE shelftitles");
    db().exec(kCreateShelfTitles);
    db().exec(std::string("ALTER TABLE shelftitles ENGINE=") + c.engine);
    db().exec("INSERT INTO shelftitles VALUES ('shelf-1', 7, 'stale'), ('shelf-2', 8, 'kept')");
    if (c.refused == kDelete) {
      refuse("shelftitles", "DELETE", "no deleting here");
    }
    // A new connection asks anew which tables take batches.
    modMain::deliciouslibraryDB = db().connect();
    MySqlConnection& connection = modMain::mysql();
    ASSERT_EQ(connection.batchSupport().batches("shelftitles"), transactional);
    Rows children = {"t-1", "t-2", "t-3", "t-4", "t-5", "t-6"};
    if (c.refused && *c.refused < children.size()) {
      children[*c.refused] = kTooLongTitleUuid;
    }
    std::string errorMessage = "as before";

    const bool saved = replaceChildRows(
        connection, "delete from `shelftitles` where shelfuuid='shelf-1'", "shelftitles",
        "INSERT INTO `shelftitles` (shelfid, shelfuuid, titleuuid) VALUES ", children.size(),
        [&](std::size_t i) { return "(1,'shelf-1','" + connection.escape(children[i]) + "')"; },
        errorMessage);
    commit();

    EXPECT_EQ(saved, !c.refused);
    EXPECT_EQ(errorMessage, !c.refused ? "as before"
                            : *c.refused == kDelete
                                ? "no deleting here"
                                : "Data too long for column 'titleuuid' at row 1");
    Rows expected;
    if (!c.refused || (!transactional && *c.refused != kDelete)) {
      // Every new row, or those before the refused one where nothing goes back.
      for (std::size_t i = 0; i < c.refused.value_or(children.size()); ++i) {
        expected.push_back("shelf-1|1|" + children[i]);
      }
    } else {
      expected.push_back("shelf-1|7|stale");
    }
    expected.push_back("shelf-2|8|kept");
    EXPECT_EQ(db().rows("SELECT shelfuuid, shelfid, titleuuid FROM shelftitles ORDER BY "
                        "shelfuuid, titleuuid"),
              expected);
  }
}

// A strict server cuts blanks that do not fit a column and notes it; rows taken back take what the
// server said of them along.
TEST_F(ReplaceChildRowsTest, ANoteOfBlanksCutCountsUnlessItsRowIsTakenBack) {
  const std::string cutBlanks = "t-blanks" + std::string(50, ' ');  // titleuuid holds 50
  struct Case {
    Rows children;
    bool saved;
    std::uint64_t warnings;
  };
  const Case cases[] = {
      {{"t-1", cutBlanks, "t-3"}, true, 1},
      {{"t-1", cutBlanks, kTooLongTitleUuid}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved ? "kept" : "taken back");
    MySqlConnection& connection = modMain::mysql();
    connection.clearWarnings();
    std::string errorMessage;

    EXPECT_EQ(
        replaceChildRows(
            connection, "delete from `shelftitles` where shelfuuid='shelf-1'", "shelftitles",
            "INSERT INTO `shelftitles` (shelfid, shelfuuid, titleuuid) VALUES ", c.children.size(),
            [&](std::size_t i) {
              return "(1,'shelf-1','" + connection.escape(c.children[i]) + "')";
            },
            errorMessage),
        c.saved)
        << errorMessage;
    EXPECT_EQ(connection.warnings().count, c.warnings);
    if (c.warnings > 0) {
      EXPECT_EQ(connection.warnings().first, "Data truncated for column 'titleuuid' at row 2");
    }
    commit();
  }
}

}  // namespace
}  // namespace vt::test
