#include "records/UuidLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records/TitleKeys.h"
#include "support/TestMySql.h"

namespace vt {
namespace {

using test::TestDatabase;

std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Texts of plain ASCII that the server's collation takes for the same and the index does not, or
// the other way round, as "'a' and 'b'".
std::vector<std::string> foldingDifferences(const TestDatabase& db, const std::string& collation) {
  // Each printable character alone and with a trailing blank, and the empty text.
  std::vector<std::string> probes{""};
  for (char c = ' '; c <= '~'; ++c) {
    probes.emplace_back(1, c);
    probes.push_back(std::string(1, c) + " ");
  }
  db.exec("DROP TABLE IF EXISTS probes");
  db.exec("CREATE TABLE probes (id INT PRIMARY KEY, text VARCHAR(4) COLLATE " + collation + ")");
  std::string values;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    static const char kHex[] = "0123456789ABCDEF";
    values += (i == 0 ? "(" : ",(") + std::to_string(i) + ", X'";
    for (unsigned char c : probes[i]) {
      values += {kHex[c >> 4], kHex[c & 15]};
    }
    values += "')";
  }
  db.exec("INSERT INTO probes VALUES " + values);
  std::set<std::pair<std::size_t, std::size_t>> equal;
  for (const std::string& pair :
       db.rows("SELECT a.id, b.id FROM probes a JOIN probes b ON a.text = b.text")) {
    const std::size_t bar = pair.find('|');
    equal.emplace(std::stoul(pair.substr(0, bar)), std::stoul(pair.substr(bar + 1)));
  }
  std::vector<std::string> differences;
  for (std::size_t a = 0; a < probes.size(); ++a) {
    for (std::size_t b = 0; b < probes.size(); ++b) {
      const bool server = equal.count({a, b}) > 0;
      const bool sameFolded = TitleKeys::folded(probes[a]) == TitleKeys::folded(probes[b]);
      const bool sameText = withoutTrailingBlanks(probes[a]) == withoutTrailingBlanks(probes[b]);
      if ((server && !sameFolded) || (!server && sameText)) {
        differences.push_back("'" + probes[a] + "' and '" + probes[b] + "'");
      }
    }
  }
  return differences;
}

// Every collation of the server that is taken to compare as the index does, does so for every
// printable character: texts it takes for the same are the same in capitals (so the index never
// misses a row), and texts the same but for trailing blanks are the same to it (so the index
// never finds one the server would not).
TEST(UuidLookupTest, CollationsTakenToFoldAsTheIndexDoSo) {
  VT_REQUIRE_MYSQL();
  TestDatabase db;
  std::vector<std::string> checked;
  for (const std::string& collation :
       db.rows("SELECT COLLATION_NAME FROM information_schema.COLLATIONS ORDER BY 1")) {
    if (!uuidLookup::foldsAsTheIndex(collation)) {
      continue;
    }
    SCOPED_TRACE(collation);
    EXPECT_EQ(foldingDifferences(db, collation), std::vector<std::string>{});
    checked.push_back(collation);
  }
  for (const char* collation : {"utf8mb4_general_ci", "utf8mb4_bin", "latin1_swedish_ci"}) {
    EXPECT_NE(std::find(checked.begin(), checked.end(), collation), checked.end()) << collation;
  }
  // The probes do tell a collation that compares otherwise.
  EXPECT_FALSE(foldingDifferences(db, "utf8mb4_nopad_bin").empty());
}

}  // namespace
}  // namespace vt
