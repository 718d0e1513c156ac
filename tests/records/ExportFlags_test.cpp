// The table of export flags and media types: each list holds each of its entries exactly once.
#include "records/ExportFlags.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>

namespace vt {
namespace {

// The shared module's eleven flags, named by hand so that the table does not vouch for itself.
// A flag's settings key is its own name.
const std::map<const bool*, std::string> kFlagNames = {
    {&modMain::blExportAlbums, "blExportAlbums"},
    {&modMain::blExportBooks, "blExportBooks"},
    {&modMain::blExportMovies, "blExportMovies"},
    {&modMain::blExportImages, "blExportImages"},
    {&modMain::blExportLoans, "blExportLoans"},
    {&modMain::blExportShelves, "blExportShelves"},
    {&modMain::blExportGames, "blExportGames"},
    {&modMain::blExportSoftware, "blExportSoftware"},
    {&modMain::blExportGadgets, "blExportGadgets"},
    {&modMain::blExportTools, "blExportTools"},
    {&modMain::blExportToys, "blExportToys"},
};

// The eight media types with the flag that chooses each.
const std::map<std::string, const bool*> kMediaTypeFlags = {
    {"Movie", &modMain::blExportMovies},      {"Book", &modMain::blExportBooks},
    {"Music", &modMain::blExportAlbums},      {"VideoGame", &modMain::blExportGames},
    {"Software", &modMain::blExportSoftware}, {"Gadget", &modMain::blExportGadgets},
    {"Toy", &modMain::blExportToys},          {"Tool", &modMain::blExportTools},
};

using FlagList = std::span<const std::reference_wrapper<const ExportFlag>>;
using MediaTypeList = std::span<const std::reference_wrapper<const MediaType>>;

// For each table entry, checks that its value address is one of the eleven hand-named flags and
// that its settings key equals that flag's name. The checks after the loop then catch a flag
// missing from the table, a flag listed twice, or two entries sharing a check box or key.
TEST(ExportFlagsTest, TheTableHoldsEveryFlagOnceWithACheckBoxAndKeyOfItsOwn) {
  std::map<const bool*, int> timesSeen;
  std::set<std::string> checkBoxes;
  std::set<std::string> keys;
  for (const ExportFlag& entry : kExportFlags) {
    ++timesSeen[&entry.value];
    checkBoxes.insert(entry.checkBox);
    keys.insert(entry.settingsKey);
    // ASSERT ends the test here, since kFlagNames.at on the next line would throw for an address
    // that is not in the map.
    ASSERT_TRUE(kFlagNames.contains(&entry.value)) << entry.settingsKey << " is no export flag";
    EXPECT_EQ(entry.settingsKey, kFlagNames.at(&entry.value));
  }
  // Equal sizes and every count being 1 together prove the table holds exactly the eleven flags.
  // For example, twelve entries with one flag listed twice still give eleven distinct addresses
  // but leave a count of 2.
  EXPECT_EQ(timesSeen.size(), kFlagNames.size());
  for (const auto& [flag, times] : timesSeen) {
    EXPECT_EQ(times, 1) << kFlagNames.at(flag);
  }
  // A set drops duplicates, so eleven distinct names from eleven entries means no check box name
  // repeats.
  EXPECT_EQ(checkBoxes.size(), kFlagNames.size()) << "no check box writes two flags";
  EXPECT_EQ(keys.size(), kFlagNames.size());
}

// Parameter of FlagOrderTest: a label used in test names, and one ordered view of the table.
struct FlagOrder {
  const char* name;
  FlagList entries;
};

// gtest calls PrintTo to show a parameter in failure output; printing only the label keeps the
// span's referenced objects out of the message.
void PrintTo(const FlagOrder& order, std::ostream* out) {
  *out << order.name;
}

class FlagOrderTest : public testing::TestWithParam<FlagOrder> {};

// Counts by entry address, so an order passes only if it refers to the very ExportFlag objects of
// kExportFlags, not to copies with equal fields.
TEST_P(FlagOrderTest, HoldsEveryFlagOfTheTableOnce) {
  std::map<const ExportFlag*, int> timesSeen;
  for (const ExportFlag& entry : GetParam().entries) {
    ++timesSeen[&entry];
  }
  // Compared with the table's size rather than eleven, so this test follows the table while the
  // first test pins the table to the eleven flags.
  EXPECT_EQ(timesSeen.size(), kExportFlags.size());
  for (const ExportFlag& entry : kExportFlags) {
    // timesSeen[&entry] inserts 0 for an entry the order lacks, so a missing flag fails here and
    // its settings key is printed.
    EXPECT_EQ(timesSeen[&entry], 1) << entry.settingsKey;
  }
}

// Runs the order test once for each of the three orders. The lambda turns each label into the
// test-name suffix, which gtest requires to be an identifier, as these labels are.
INSTANTIATE_TEST_SUITE_P(Orders, FlagOrderTest,
                         testing::Values(FlagOrder{"SettingsReading", kSettingsReadingOrder},
                                         FlagOrder{"SettingsWriting", kSettingsWritingOrder},
                                         FlagOrder{"CheckBoxOpening", kCheckBoxOpeningOrder}),
                         [](const testing::TestParamInfo<FlagOrder>& order) {
                           return std::string(order.param.name);
                         });

// Same shape as FlagOrder, for the ordered lists of media types.
struct MediaTypeOrder {
  const char* name;
  MediaTypeList entries;
};

void PrintTo(const MediaTypeOrder& order, std::ostream* out) {
  *out << order.name;
}

class MediaTypeOrderTest : public testing::TestWithParam<MediaTypeOrder> {};

// Every entry must be one of the eight names, appear once, and reach through entry.flag the same
// bool that the hand-made map pairs with that name.
TEST_P(MediaTypeOrderTest, HoldsEveryMediaTypeOnceWithTheFlagThatChoosesIt) {
  std::map<std::string, int> timesSeen;
  for (const MediaType& entry : GetParam().entries) {
    ++timesSeen[entry.name];
    // ASSERT because kMediaTypeFlags.at on the next line would throw for an unknown name.
    ASSERT_TRUE(kMediaTypeFlags.contains(entry.name)) << entry.name << " is no media type";
    EXPECT_EQ(&entry.flag.value, kMediaTypeFlags.at(entry.name)) << entry.name;
  }
  // Eight distinct names together with every count being 1 rules out both gaps and repeats.
  EXPECT_EQ(timesSeen.size(), kMediaTypeFlags.size());
  for (const auto& [name, flag] : kMediaTypeFlags) {
    EXPECT_EQ(timesSeen[name], 1) << name;
  }
}

// Each of the two media-type orders is checked under its own test-name suffix.
INSTANTIATE_TEST_SUITE_P(Orders, MediaTypeOrderTest,
                         testing::Values(MediaTypeOrder{"ExportToDb", kExportToDbTitlesPhases},
                                         MediaTypeOrder{"Script", kScriptTitlesSections}),
                         [](const testing::TestParamInfo<MediaTypeOrder>& order) {
                           return std::string(order.param.name);
                         });

}  // namespace
}  // namespace vt
