#include "records/TitleColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace vt::titles {
namespace {

TEST(TitleColumnsTest, EachColumnAndEachPropertyOnce) {
  std::set<std::string> names = {toUpper(kKeyColumn)};
  std::vector<Property> properties;  // member pointers have no order, only equality
  for (const Column& column : columns()) {
    SCOPED_TRACE(column.name);
    // MySQL reads column names without regard to letter case.
    EXPECT_TRUE(names.insert(toUpper(column.name)).second);
    EXPECT_EQ(std::find(properties.begin(), properties.end(), column.property), properties.end());
    properties.push_back(column.property);
  }
}

TEST(TitleColumnsTest, EveryColumnThatSaveWritesIsCopiedFromTheStore) {
  // The titles phase saves a title whose row it knows without reading the row first: that
  // leaves nothing stale only while the copy of the store row sets every column that the save
  // writes, and the columns it does not set are the ones the save never writes.
  for (const Column& column : columns()) {
    SCOPED_TRACE(column.name);
    EXPECT_EQ(column.saved(), column.source != Source::NotCopied);
  }
}

}  // namespace
}  // namespace vt::titles
