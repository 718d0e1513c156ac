#pragma once

#include <cstdint>
#include <string>

class plistDict;

namespace vt::test {

// The four header lines of a new settings file, each ending with "\n".
std::string defaultPlistHeader();

// The lines that the node writes at the level.
std::string writtenLines(const plistDict& node, std::int32_t level = 1);

// The node's entries in key order as one text: "key:type=value;" for a scalar ("<none>" when
// the value text is missing) and "key:type{...}" with the child's entries for a container, so
// two trees compare with one EXPECT_EQ.
std::string describe(const plistDict& node);

}  // namespace vt::test
