// A settings file the program cannot read is moved aside, never written over; one it cannot open
// is left where it is, never written either. The window starts with the first-run settings and
// the program says what it did with the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppTestEnvironment.h"
#include "app/UnreadableSettingsFiles.h"
#include "app/Window1.h"
#include "plist/plist.h"
#include "records/modMain.h"
#include "support/LockedFolder.h"
#include "support/SettingsFileForms.h"
#include "support/UnprivilegedUser.h"

namespace {

namespace fs = std::filesystem;
using vt::test::kBinaryPropertyList;
using vt::test::kCutBeforeTheDictionary;
using vt::test::kForeignText;
using vt::test::readFile;

struct UnreadableCase {
  std::string name;
  std::string bytes;
  std::map<std::string, std::string> backupsBefore;  // name suffix -> bytes
  const char* backupSuffix;                          // where the file is expected to go
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
  *out << c.name;
}

// The window of a user whose settings file cannot be used, and what the test looks at.
class SettingsFileTest : public vt::test::AppTest {
 protected:
  std::string fieldText(const char* name) const {
    return window->control<QLineEdit>(name).text().toStdString();
  }
  bool checked(const char* name) const { return window->control<QCheckBox>(name).isChecked(); }

  void expectFirstRunSettingsInTheWindow() const {
    EXPECT_EQ(fieldText("efHost"), "localhost");
    EXPECT_EQ(fieldText("efPort"), "3306");
    EXPECT_EQ(fieldText("efDBName"), "deliciouslibrary");
    EXPECT_EQ(fieldText("efTable"), "titles");
    EXPECT_EQ(fieldText("efUser"), "");
    for (const char* box : {"cbMovies", "cbAlbums", "cbBooks"}) {
      EXPECT_TRUE(checked(box)) << box;
    }
    for (const char* box : {"cbGames", "cbToys", "cbLarge", "cbShelves", "cbLoans"}) {
      EXPECT_FALSE(checked(box)) << box;
    }
  }

  // The files in the settings folder, by name.
  std::vector<std::string> filesInTheSettingsFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(configHome())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<Window1> window = makeWindow();
};

class UnreadableSettingsTest : public SettingsFileTest,
                               public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSettingsTest, IsMovedAsideAndTheWindowStartsWithFirstRunSettings) {
  const UnreadableCase& c = GetParam();
  const fs::path file = settingsFile();
  dir.write("home/.config/" + file.filename().string(), c.bytes);
  for (const auto& [suffix, bytes] : c.backupsBefore) {
    dir.write("home/.config/" + file.filename().string() + suffix, bytes);
  }
  const fs::path backup = file.string() + c.backupSuffix;

  openApplication(*window);

  EXPECT_EQ(dialogs().messages,
            std::vector<std::string>{"The settings file " + file.string() +
                                     " cannot be read. It was moved to " + backup.string() +
                                     ". The window starts with the first-run settings."});
  EXPECT_EQ(readFile(backup), c.bytes) << "the old bytes, untouched";
  for (const auto& [suffix, bytes] : c.backupsBefore) {
    EXPECT_EQ(readFile(file.string() + suffix), bytes) << "an older backup stays as it was";
  }
  expectFirstRunSettingsInTheWindow();

  // The first run wrote a new, good file, and saving again keeps it so.
  window->DoSavePrefs();
  window->DoSavePrefs();
  plist stored(file);
  EXPECT_FALSE(stored.unreadable());
  EXPECT_EQ(stored.root->count(), 19) << readFile(file);
  EXPECT_EQ(stored.root->GetString("mysqlHostName"), "localhost");
  // Nothing of the old file comes before the new document.
  const std::string text = readFile(file);
  EXPECT_EQ(text.rfind("<?xml ", 0), 0u) << text;
  EXPECT_EQ(text.find("<?xml ", 1), std::string::npos) << text;
  EXPECT_EQ(dialogs().messages.size(), 1u);

  // The next start reads it without a word.
  modMain::ResetAll();
  dialogs().messages.clear();
  auto next = makeWindow();
  openApplication(*next);
  EXPECT_TRUE(dialogs().messages.empty());
  EXPECT_EQ(modMain::mysqlDBName, "deliciouslibrary");
  EXPECT_EQ(filesInTheSettingsFolder().size(), c.backupsBefore.size() + 2) << "no further backup";
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSettingsTest,
    testing::Values(
        UnreadableCase{"BinaryPropertyList", kBinaryPropertyList, {}, ".bak"},
        UnreadableCase{"CutBeforeTheDictionary", kCutBeforeTheDictionary, {}, ".bak"},
        UnreadableCase{"OnlyLineBreaks", "\n\n\n", {}, ".bak"},
        UnreadableCase{"NestedTooDeep", vt::test::kNestedTooDeep, {}, ".bak"},
        UnreadableCase{"CutAfterTheUserKey", vt::test::kCutAfterTheUserKey, {}, ".bak"},
        UnreadableCase{"CutInTheImageFolder", vt::test::kCutInTheImageFolder, {}, ".bak"},
        UnreadableCase{
            "RootArrayHoldingTheDictionary", vt::test::kRootArrayHoldingTheDictionary, {}, ".bak"},
        UnreadableCase{"TwoDictionaries", vt::test::kTwoDictionaries, {}, ".bak"},
        UnreadableCase{"DeclaredEntity", vt::test::kDeclaredEntity, {}, ".bak"},
        UnreadableCase{"Latin1", vt::test::kLatin1, {}, ".bak"},
        UnreadableCase{"ElementInAValue", vt::test::kElementInAValue, {}, ".bak"},
        UnreadableCase{"ValueNeverClosed", vt::test::kValueNeverClosed, {}, ".bak"},
        UnreadableCase{"ForeignTextWithABackup", kForeignText, {{".bak", "older"}}, ".bak.2"},
        UnreadableCase{"ForeignTextWithBackupsOneTwoAndFour",
                       kForeignText,
                       {{".bak", "older"}, {".bak.2", "old"}, {".bak.4", "far"}},
                       ".bak.3"}),
    [](const testing::TestParamInfo<UnreadableCase>& caseInfo) { return caseInfo.param.name; });

// Every form of the settings file that a property-list reader refuses (a NUL in the password,
// bytes that are no UTF-8, an entity, a value without its key, a file cut before </plist>, ...),
// and those the program refuses on purpose.
std::vector<UnreadableCase> unreadableForms() {
  std::vector<UnreadableCase> cases;
  for (const vt::test::SettingsFileForm& form : vt::test::unreadableSettingsFileForms()) {
    cases.push_back(UnreadableCase{form.name, form.bytes, {}, ".bak"});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Forms, UnreadableSettingsTest, testing::ValuesIn(unreadableForms()),
                         [](const testing::TestParamInfo<UnreadableCase>& caseInfo) {
                           return caseInfo.param.name;
                         });

// When the file cannot be moved aside it is still never written: not by the first run, not by
// Save Settings (which says so), not on closing.
TEST_F(UnreadableSettingsTest, ThatCannotBeMovedIsLeftAsItIsAndNeverSavedOver) {
  const fs::path file =
      dir.write("home/.config/" + settingsFile().filename().string(), kBinaryPropertyList);
  vt::test::LockedFolder folder(configHome());
  ASSERT_TRUE(folder.holds()) << "the settings folder could not be locked";

  openApplication(*window);

  ASSERT_EQ(dialogs().messages.size(), 1u);
  const std::string& message = dialogs().messages[0];
  const std::string opening =
      "The settings file " + file.string() + " cannot be read and could not be moved aside (";
  const std::string closing =
      "). It is left as it is, and no settings will be saved over it. The window starts with the "
      "first-run settings.";
  EXPECT_EQ(message.rfind(opening, 0), 0u) << message;
  EXPECT_TRUE(message.size() > opening.size() + closing.size() &&
              message.compare(message.size() - closing.size(), closing.size(), closing) == 0)
      << message;
  expectFirstRunSettingsInTheWindow();

  // Even once the folder could be written again.
  folder.unlock();
  window->control<QAction>("tbSave").trigger();
  EXPECT_EQ(dialogs().messages.back(), "The settings file " + file.string() +
                                           " cannot be read and is left as it is; the settings "
                                           "were not saved.");
  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Preferences not saved.");
  window->show();
  EXPECT_EQ(runEventLoop([this] { window->close(); }), 0);

  EXPECT_EQ(readFile(file), kBinaryPropertyList);
  EXPECT_EQ(filesInTheSettingsFolder(), std::vector<std::string>{file.filename().string()});
}

// ---- a settings file that is there but cannot be opened ----

// The file is neither read nor written, nor moved: its owner has to let the program open it (or
// put a file in place of a pipe or a folder), and then it reads as it stands. Until then the
// window starts with the first-run settings, and every save says why it does not save.
struct UnopenableCase {
  const char* name;
  void (*make)(const fs::path& file);
  const char* why;
};

void PrintTo(const UnopenableCase& c, std::ostream* out) {
  *out << c.name;
}

// Settings that a first run would never write.
const std::string kSomeonesSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>mysqlHostName</key>\n\t<string>db.example.org</string>\n"
    "\t<key>mysqlUser</key>\n\t<string>librarian</string>\n</dict>\n</plist>\n";

class UnopenableSettingsTest : public SettingsFileTest,
                               public testing::WithParamInterface<UnopenableCase> {
 protected:
  // What stands at the settings file's name: its kind, its permissions and its bytes.
  std::string whatStandsThere() const {
    const fs::path file = settingsFile();
    const fs::file_status status = fs::symlink_status(file);
    return std::to_string(static_cast<int>(status.type())) + " " +
           std::to_string(static_cast<unsigned>(status.permissions())) + " " +
           (fs::is_regular_file(status) ? readFile(file) : std::string());
  }
};

TEST_P(UnopenableSettingsTest, IsSaidOnceAndNeverWrittenOrMoved) {
  const UnopenableCase& c = GetParam();
  const vt::test::UnprivilegedUser user;
  ASSERT_EQ(user.failure(), "");
  fs::create_directories(configHome());
  c.make(settingsFile());
  user.takeOver(dir.path());
  const std::string before = whatStandsThere();
  const std::string file = settingsFile().string();
  {
    vt::test::ActingAs unprivileged(user);
    ASSERT_TRUE(unprivileged.holds()) << unprivileged.failure();

    openApplication(*window);

    EXPECT_EQ(dialogs().messages,
              std::vector<std::string>{"The settings file " + file + " cannot be opened (" + c.why +
                                       "). It is left as it is, and no settings will be saved "
                                       "over it. The window starts with the first-run settings."});
    expectFirstRunSettingsInTheWindow();

    window->control<QAction>("tbSave").trigger();
    EXPECT_EQ(dialogs().messages.back(), "The settings file " + file + " cannot be opened (" +
                                             c.why +
                                             ") and is left as it is; the settings were not "
                                             "saved.");
    EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Preferences not saved.");
    window->show();
    EXPECT_EQ(runEventLoop([this] { window->close(); }), 0);
  }
  EXPECT_EQ(dialogs().messages.size(), 2u) << "nothing said on closing";
  EXPECT_EQ(whatStandsThere(), before);
  EXPECT_EQ(filesInTheSettingsFolder(), std::vector<std::string>{settingsFile().filename()});
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnopenableSettingsTest,
    testing::Values(
        UnopenableCase{"NoPermission",
                       [](const fs::path& file) {
                         std::ofstream(file, std::ios::binary) << kSomeonesSettings;
                         fs::permissions(file, fs::perms::none);
                       },
                       "Permission denied"},
        UnopenableCase{"Pipe",
                       [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                       "not a regular file"},
        UnopenableCase{"Folder", [](const fs::path& file) { fs::create_directory(file); },
                       "not a regular file"}),
    [](const testing::TestParamInfo<UnopenableCase>& caseInfo) { return caseInfo.param.name; });

}  // namespace
