#include "plist/OrderedMap.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"

namespace vt {
namespace {

std::string keysOf(const OrderedMap& map) {
  std::string keys;
  for (const auto& [key, value] : map) {
    keys += key + "=" + value + ",";
  }
  return keys;
}

TEST(OrderedMapTest, KeysKeepTheOrderOfTheirFirstStore) {
  OrderedMap map;
  map.set("b", "1");
  map.set("a", "2");
  map.set("c", "3");
  map.set("b", "4");  // an existing key keeps its place
  EXPECT_EQ(keysOf(map), "b=4,a=2,c=3,");

  EXPECT_TRUE(map.erase("b"));
  EXPECT_FALSE(map.erase("b"));
  EXPECT_EQ(map.keyAt(0), "a");
  EXPECT_EQ(map.at("c"), "3");
  map.set("b", "5");  // stored again after removal: now the last key
  EXPECT_EQ(keysOf(map), "a=2,c=3,b=5,");
  EXPECT_EQ(map.size(), 3u);
  EXPECT_THROW(map.at("missing"), KeyNotFoundError);
}

}  // namespace
}  // namespace vt
