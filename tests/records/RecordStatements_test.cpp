// A record's child rows (shelf entries, loans) go into a table that takes batches as one INSERT;
// an INSERT the server refuses is retried child by child, so the children before the refused one
// stay, its error is the save's message, and none after it is written. A table that takes no
// batches gets one INSERT per child, with the same outcome.
#include "records/RecordStatements.h"

#include <gtest/gtest.h>

#include <optional>

#include "records/SideTablesFixture.h"

namespace vt::test {
namespace {

using Rows = std::vector<std::string>;

const std::string kTooLongTitleUuid(51, 'x');  // titleuuid holds 50

class ReplaceChildRowsTest : public SideTablesTest {};

TEST_F(ReplaceChildRowsTest, StopAtTheFirstRefusedChildWhetherBatchedOrNot) {
  struct Case {
    const char* engine;
    std::optional<std::size_t> refused;  // the child the server refuses
  };
  const Case cases[] = {
      {"InnoDB", std::nullopt}, {"InnoDB", 0}, {"InnoDB", 2}, {"InnoDB", 5},
      {"MyISAM", std::nullopt}, {"MyISAM", 0}, {"MyISAM", 2}, {"MyISAM", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.engine) + ", refused child " +
                 (c.refused ? std::to_string(*c.refused) : "none"));
    db().exec("DROP TABLE shelftitles");
    db().exec(kCreateShelfTitles);
    db().exec(std::string("ALTER TABLE shelftitles ENGINE=") + c.engine);
    db().exec("INSERT INTO shelftitles VALUES ('shelf-1', 7, 'stale'), ('shelf-2', 8, 'kept')");
    // A new connection asks anew which tables take batches.
    modMain::deliciouslibraryDB = db().connect();
    MySqlConnection& connection = modMain::mysql();
    ASSERT_EQ(connection.batchSupport().batches("shelftitles"), std::string(c.engine) == "InnoDB");
    Rows children = {"t-1", "t-2", "t-3", "t-4", "t-5", "t-6"};
    if (c.refused) {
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
    EXPECT_EQ(errorMessage,
              c.refused ? "Data too long for column 'titleuuid' at row 1" : "as before");
    Rows expected;
    for (std::size_t i = 0; i < children.size() && i < c.refused.value_or(children.size()); ++i) {
      expected.push_back("shelf-1|1|" + children[i]);
    }
    expected.push_back("shelf-2|8|kept");
    EXPECT_EQ(db().rows("SELECT shelfuuid, shelfid, titleuuid FROM shelftitles ORDER BY "
                        "shelfuuid, titleuuid"),
              expected);
  }
}

}  // namespace
}  // namespace vt::test
