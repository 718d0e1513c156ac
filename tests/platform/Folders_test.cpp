/*
 * Checks where the platform folders are found. Preferences and application data come from
 * XDG_CONFIG_HOME and XDG_DATA_HOME when those look usable, and fall back under HOME otherwise.
 * The preferences folder is made owner-only when missing, and an existing one keeps its mode.
 * Documents are read from the user-dirs file, resources lie beside the executable's folder, and a
 * home is found even with HOME unset. Every case changes the process environment through
 * ScopedEnvironment, which restores it when the test ends.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using vt::test::TempDir;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
 public:
  // The old value is captured before anything is changed. Setting a name twice records two
  // entries.
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // Restoring in reverse order matters for a name set twice: it ends with the value it held
    // before the first set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct XdgCase {
  const char* name;
  // A set value not starting with '.' is joined to the temporary folder. An empty or "./" value
  // reaches the code under test as it is.
  std::optional<std::string> configHome;  // relative to the temporary folder when set
  std::optional<std::string> dataHome;
  const char* expectedPreferences;  // relative to the temporary folder
  const char* expectedData;
};

// Each XdgCase runs in its own temporary folder with HOME pointed at "home" inside it.
class FoldersTest : public testing::TestWithParam<XdgCase> {};

TEST_P(FoldersTest, XdgFoldersWhenSetToAbsolutePathsElseUnderHome) {
  const XdgCase& c = GetParam();
  TempDir dir;
  ScopedEnvironment environment;
  environment.set("HOME", (dir / "home").string());
  auto absoluteOrAsIs = [&](const std::optional<std::string>& value) {
    // Empty and dot-relative values pass through unchanged, so the fallback cases really test
    // those values.
    if (value && !value->empty() && value->front() != '.') {
      return std::optional<std::string>((dir / *value).string());
    }
    return value;
  };
  environment.set("XDG_CONFIG_HOME", absoluteOrAsIs(c.configHome));
  environment.set("XDG_DATA_HOME", absoluteOrAsIs(c.dataHome));

  EXPECT_EQ(vt::Folders::preferences(), dir / c.expectedPreferences);
  EXPECT_EQ(vt::Folders::applicationData(), dir / c.expectedData);
  EXPECT_TRUE(std::filesystem::is_directory(dir / c.expectedPreferences))
      << "the preferences folder is made for the settings file";
  // Only the permission bits are compared. A folder the lookup creates must be exactly 0700.
  EXPECT_EQ(std::filesystem::status(dir / c.expectedPreferences).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldersTest,
    testing::Values(XdgCase{"unset", std::nullopt, std::nullopt, "home/.config",
                            "home/.local/share"},
                    XdgCase{"set", "cfg", "data", "cfg", "data"},
                    XdgCase{"empty", "", "", "home/.config", "home/.local/share"},
                    XdgCase{"relative", "./cfg", "./data", "home/.config", "home/.local/share"}),
    [](const testing::TestParamInfo<XdgCase>& caseInfo) {
      // The case name becomes the test's suffix, such as "relative".
      return std::string(caseInfo.param.name);
    });

TEST(FoldersTest, AnExistingPreferencesFolderKeepsItsPermissions) {
  TempDir dir;
  ScopedEnvironment environment;
  std::filesystem::create_directories(dir / "cfg");
  // A folder made 0777 beforehand must still be 0777 afterwards, so the lookup does not change an
  // existing folder's mode.
  std::filesystem::permissions(dir / "cfg", std::filesystem::perms::all);
  environment.set("XDG_CONFIG_HOME", (dir / "cfg").string());
  EXPECT_EQ(vt::Folders::preferences(), dir / "cfg");
  EXPECT_EQ(std::filesystem::status(dir / "cfg").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::all);
}

TEST(FoldersTest, DocumentsFolderIsTheXdgDocumentsFolder) {
  TempDir dir;
  ScopedEnvironment environment;
  environment.set("HOME", (dir / "home").string());
  environment.set("XDG_CONFIG_HOME", (dir / "home/.config").string());
  // With no user-dirs file, the default is Documents under HOME.
  EXPECT_EQ(vt::Folders::documents(), dir / "home/Documents");

  // "$HOME" inside the quoted value is expanded to the HOME set above, giving home/Papers.
  dir.write("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(vt::Folders::documents(), dir / "home/Papers");
}

TEST(FoldersTest, ResourcesLieBesideTheExecutablesFolder) {
  // /proc/self/exe names the running test binary. For /x/bin/test, resources are /x/Resources.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(vt::Folders::resources(), executable.parent_path().parent_path() / "Resources");
}

TEST(FoldersTest, NoHomeAtAllFallsBackToThePasswordDatabase) {
  ScopedEnvironment environment;
  // With HOME removed rather than emptied, only a non-empty home is required.
  environment.set("HOME", std::nullopt);
  EXPECT_FALSE(vt::Folders::home().empty());
}

}  // namespace
