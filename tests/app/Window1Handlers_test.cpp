/*
 * Checks how the main window's controls write the global settings in modMain while they are
 * edited. The fixture's scripted dialogs record every message, every shown dialog and each
 * open-file and folder request, and hand out the paths prepared in dialogs->files, one per
 * request. Window1HandlersTest points HOME and the XDG data and config folders at a temporary
 * folder so the dialogs' start folders are known, and ScopedEnv puts the variables back after each
 * test. Parameterized suites cover the four required MySQL fields and the eleven export check
 * boxes.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <cstdlib>
#include <optional>
#include <string>

#include "records/ExportFlags.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using vt::test::EngineFixture;
using vt::test::TempDir;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before setenv, because the pointer getenv returns may not survive a
  // change to the variable.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // An empty old_ means the variable was not set at all, so it is removed rather than set to an
    // empty string.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Copying is refused, since two objects would each restore the old value when destroyed.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name passed in must outlive the object; the fixture passes
  // string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// A left click into a one-line text area, where the user clicks: its viewport.
void clickInto(QPlainTextEdit& area) {
  // Mouse events for a plain text edit go to its viewport, not to the widget itself.
  QWidget* viewport = area.viewport();
  // The point (5, 5) lies inside each 415 by 20 text area of the window.
  const QPointF at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers at once, so any dialog the click opens has been asked for when this
  // returns.
  QApplication::sendEvent(viewport, &release);
}

class Window1HandlersTest : public EngineFixture {
 protected:
  QLineEdit& field(const char* name) { return window->control<QLineEdit>(name); }
  QPlainTextEdit& area(const char* name) { return window->control<QPlainTextEdit>(name); }

  // The folders the dialogs start in come from the user's environment.
  TempDir home;
  // Members are built in declaration order, so home exists before the variables name it, and are
  // destroyed in reverse, so the variables are restored before the folder goes.
  ScopedEnv homeVariable{"HOME", home.path().string()};
  ScopedEnv dataVariable{"XDG_DATA_HOME", (home / "data").string()};
  ScopedEnv configVariable{"XDG_CONFIG_HOME", (home / "config").string()};
};

// ---- MySQL fields ----

struct RequiredField {
  const char* field;
  std::string* setting;
  const char* message;
};

// Lets GoogleTest print the case by its field name in failure output.
void PrintTo(const RequiredField& c, std::ostream* out) {
  *out << c.field;
}

class RequiredFieldTest : public Window1HandlersTest,
                          public testing::WithParamInterface<RequiredField> {};

TEST_P(RequiredFieldTest, AnEmptyTextShowsItsMessageOnceAndKeepsTheOldValue) {
  const RequiredField& c = GetParam();
  auto& edit = field(c.field);

  edit.setText("first");
  EXPECT_EQ(*c.setting, "first");
  // A second text one letter shorter shows the setting follows every edit, not only the first.
  edit.setText("firs");
  EXPECT_EQ(*c.setting, "firs") << "each change is written at once";

  // Emptying the field is refused: one message, and the setting keeps the last text, here "firs".
  edit.clear();
  EXPECT_EQ(dialogs->messages, std::vector<std::string>{c.message});
  EXPECT_EQ(*c.setting, "firs");

  edit.setText("second");
  EXPECT_EQ(*c.setting, "second");
  edit.setText(" ");
  EXPECT_EQ(*c.setting, " ") << "a blank is a character; nothing is trimmed";
  // Only the clear above showed a message over the whole sequence.
  EXPECT_EQ(dialogs->messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    MySqlFields, RequiredFieldTest,
    testing::Values(RequiredField{"efHost", &modMain::mysqlHostName, "Not a valid host name"},
                    RequiredField{"efUser", &modMain::mysqlUser, "Not a valid user name"},
                    RequiredField{"efDBName", &modMain::mysqlDBName, "Not a valid database name"},
                    RequiredField{"efTable", &modMain::mysqlTable, "Not a valid table name"}),
    [](const testing::TestParamInfo<RequiredField>& caseInfo) {
      return std::string(caseInfo.param.field);
    });

TEST_F(Window1HandlersTest, SettingAnEmptyTextOnAnEmptyFieldIsNoChange) {
  // The test relies on efHost starting empty here; setting the same empty text is no edit, so no
  // dialog is shown.
  field("efHost").setText("");
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(Window1HandlersTest, PasswordAndSocketTakeAnyTextWithoutMessage) {
  field("efPassword").setText("s3cret 'quoted'");
  EXPECT_EQ(modMain::mysqlPass, "s3cret 'quoted'");
  field("efPassword").clear();
  EXPECT_EQ(modMain::mysqlPass, "");

  field("efSocket").setText("/run/mysqld/mysqld.sock");
  EXPECT_EQ(modMain::mysqlsocket, "/run/mysqld/mysqld.sock");
  field("efSocket").clear();
  EXPECT_EQ(modMain::mysqlsocket, "");

  EXPECT_TRUE(dialogs->shown.empty());
}

// Each text is typed over the one before; a text that is no port number shows the message and
// keeps the port that the last good text set.
TEST_F(Window1HandlersTest, ThePortTakesDecimalPortNumbersAndRefusesAnyOtherText) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> port;  // none: refused
  };
  // Traced in order: "3307" sets 3307, "ab" is refused and 3307 stays, "" sets 0, "70000" is above
  // 65535 and refused, and "00080" sets 80 despite its leading zeros. Blanks around the digits, a
  // sign, a decimal point, an exponent, digits other than ASCII and a 20-digit number that would
  // overflow are all refused.
  const Case cases[] = {
      {"3307", 3307},
      {"ab", std::nullopt},
      {"", 0},  // the export reads 0 as the default port
      {"70000", std::nullopt},
      {"65535", 65535},
      {"-1", std::nullopt},
      {"0", 0},
      {"33a", std::nullopt},
      {"00080", 80},
      {"3.5", std::nullopt},
      {"65536", std::nullopt},
      {" 3309", std::nullopt},
      {"3309 ", std::nullopt},
      {"+3310", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"3306 (test)", std::nullopt},
      {"\xD9\xA3\xD9\xA3", std::nullopt},  // Arabic-Indic digits
      {"1e3", std::nullopt},
  };
  auto& port = field("efPort");
  std::int32_t expected = 12345;
  // A start value no case produces, so the first accepted text visibly replaces it.
  modMain::mysqlPort = expected;
  std::size_t messages = 0;
  for (const Case& c : cases) {
    // fromUtf8 turns the byte strings into text, so the two multibyte digits arrive as two
    // characters.
    port.setText(QString::fromUtf8(c.text));
    if (c.port) {
      expected = *c.port;
    } else {
      ++messages;
    }
    EXPECT_EQ(modMain::mysqlPort, expected) << '"' << c.text << '"';
    // ASSERT stops the loop at the first wrong count, since every later count would be off by the
    // same amount.
    ASSERT_EQ(dialogs->messages.size(), messages) << '"' << c.text << '"';
    if (!c.port) {
      EXPECT_EQ(dialogs->messages.back(), "Not a valid port number") << '"' << c.text << '"';
    }
  }
  // shown counts every dialog, so an equal count means only the port messages appeared.
  EXPECT_EQ(dialogs->shown.size(), messages) << "no other dialog";
}

// ---- check boxes ----

struct CheckBoxCase {
  const char* box;
  // The global the box writes; the test expects it among the values listed in vt::kExportFlags.
  bool* flag;
};

void PrintTo(const CheckBoxCase& c, std::ostream* out) {
  *out << c.box;
}

class CheckBoxTest : public Window1HandlersTest,
                     public testing::WithParamInterface<CheckBoxCase> {};

TEST_P(CheckBoxTest, WritesItsFlagAtOnceAndNoOther) {
  const CheckBoxCase& c = GetParam();
  auto& box = window->control<QCheckBox>(c.box);

  // The box starts unchecked, so one click checks it.
  box.click();
  EXPECT_TRUE(*c.flag);
  // Every other flag in vt::kExportFlags must still be false; its settingsKey names the one that
  // is not. Flags are compared by address, so the box's own flag is skipped.
  for (const vt::ExportFlag& other : vt::kExportFlags) {
    if (&other.value != c.flag) {
      EXPECT_FALSE(other.value) << other.settingsKey;
    }
  }

  box.click();
  EXPECT_FALSE(*c.flag);
  box.setChecked(true);
  EXPECT_TRUE(*c.flag) << "a change made by code is written too";
}

// The eleven boxes; cbLarge writes blExportImages.
INSTANTIATE_TEST_SUITE_P(ExportFlags, CheckBoxTest,
                         testing::Values(CheckBoxCase{"cbMovies", &modMain::blExportMovies},
                                         CheckBoxCase{"cbAlbums", &modMain::blExportAlbums},
                                         CheckBoxCase{"cbBooks", &modMain::blExportBooks},
                                         CheckBoxCase{"cbLarge", &modMain::blExportImages},
                                         CheckBoxCase{"cbGames", &modMain::blExportGames},
                                         CheckBoxCase{"cbSoftware", &modMain::blExportSoftware},
                                         CheckBoxCase{"cbGadgets", &modMain::blExportGadgets},
                                         CheckBoxCase{"cbTools", &modMain::blExportTools},
                                         CheckBoxCase{"cbToys", &modMain::blExportToys},
                                         CheckBoxCase{"cbShelves", &modMain::blExportShelves},
                                         CheckBoxCase{"cbLoans", &modMain::blExportLoans}),
                         [](const testing::TestParamInfo<CheckBoxCase>& caseInfo) {
                           return std::string(caseInfo.param.box);
                         });

// ---- the library file and the image folder ----

TEST_F(Window1HandlersTest, TheLibraryDialogSetsTheFieldAndTheFile) {
  const fs::path first = home / "first.deliciouslibrary2";
  const fs::path second = home / "second.deliciouslibrary2";
  // The scripted dialogs hand out first to the first request and second to the next.
  dialogs->files = {first, second};

  window->control<QPushButton>("bbLibrary").click();
  EXPECT_EQ(area("efLibrary").toPlainText().toStdString(), first.string());
  EXPECT_EQ(modMain::deliciousLibraryFileName, first.string());
  EXPECT_EQ(modMain::deliciousLibraryFile, first);
  EXPECT_EQ(area("efLibrary").toolTip().toStdString(), first.string() + " (Click to change)");

  // A left click into the field opens the same dialog as the button.
  clickInto(area("efLibrary"));
  EXPECT_EQ(area("efLibrary").toPlainText().toStdString(), second.string());
  EXPECT_EQ(modMain::deliciousLibraryFileName, second.string());
  EXPECT_EQ(modMain::deliciousLibraryFile, second);

  ASSERT_EQ(dialogs->openFileRequests.size(), 2u);
  for (const auto& request : dialogs->openFileRequests) {
    EXPECT_EQ(request.title, "Select Delicious Library Database File");
    EXPECT_EQ(request.suggestedName, "Delicious Library Items.deliciouslibrary2");
    EXPECT_EQ(request.startFolder, home / "data" / "Delicious Library 2");
  }
  EXPECT_TRUE(dialogs->folderRequests.empty());
  EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(Window1HandlersTest, CancellingTheLibraryDialogChangesNothing) {
  // Field and globals are preset so that any change would show.
  area("efLibrary").setPlainText("/kept/library");
  modMain::deliciousLibraryFileName = "/kept/library";
  modMain::deliciousLibraryFile = fs::path("/kept/library");

  window->control<QPushButton>("bbLibrary").click();
  clickInto(area("efLibrary"));

  // Both dialogs were asked for, yet with no path chosen nothing changes.
  EXPECT_EQ(dialogs->openFileRequests.size(), 2u);
  EXPECT_EQ(area("efLibrary").toPlainText(), "/kept/library");
  EXPECT_EQ(modMain::deliciousLibraryFileName, "/kept/library");
  EXPECT_EQ(modMain::deliciousLibraryFile, fs::path("/kept/library"));
}

TEST_F(Window1HandlersTest, TheImageFolderDialogSetsTheFieldAndTheFolder) {
  const fs::path first = home / "Covers";
  const fs::path second = home / "More covers";
  dialogs->files = {first, second};

  window->control<QPushButton>("bbExport").click();
  EXPECT_EQ(area("efExport").toPlainText().toStdString(), first.string());
  EXPECT_EQ(modMain::ImageExportDirName, first.string());
  EXPECT_EQ(modMain::ImageExportDir, first);
  EXPECT_EQ(area("efExport").toolTip().toStdString(), first.string() + " (Click to change)");

  clickInto(area("efExport"));
  EXPECT_EQ(area("efExport").toPlainText().toStdString(), second.string());
  EXPECT_EQ(modMain::ImageExportDirName, second.string());
  EXPECT_EQ(modMain::ImageExportDir, second);

  ASSERT_EQ(dialogs->folderRequests.size(), 2u);
  for (const auto& request : dialogs->folderRequests) {
    EXPECT_EQ(request.title, "Select folder for image export");
    EXPECT_EQ(request.actionCaption, "Select");
    // Built from HOME, which the fixture set to the temporary folder.
    EXPECT_EQ(request.startFolder, home / "Documents");
  }
  EXPECT_TRUE(dialogs->openFileRequests.empty());
}

TEST_F(Window1HandlersTest, CancellingTheImageFolderDialogChangesNothing) {
  area("efExport").setPlainText("/kept/covers");
  modMain::ImageExportDirName = "/kept/covers";
  modMain::ImageExportDir = fs::path("/kept/covers");

  window->control<QPushButton>("bbExport").click();
  clickInto(area("efExport"));

  EXPECT_EQ(dialogs->folderRequests.size(), 2u);
  EXPECT_EQ(area("efExport").toPlainText(), "/kept/covers");
  EXPECT_EQ(modMain::ImageExportDirName, "/kept/covers");
  EXPECT_EQ(modMain::ImageExportDir, fs::path("/kept/covers"));
}

TEST_F(Window1HandlersTest, TypingIntoThePathFieldsChangesOnlyTheirToolTips) {
  modMain::deliciousLibraryFileName = "/from/the/dialog";
  // Typed text changes only the tool tip; the globals keep what the dialog last set.
  area("efLibrary").setPlainText("/typed");
  area("efLibrary").moveCursor(QTextCursor::End);
  area("efLibrary").insertPlainText("/library");
  EXPECT_EQ(area("efLibrary").toolTip(), "/typed/library (Click to change)");
  EXPECT_EQ(modMain::deliciousLibraryFileName, "/from/the/dialog");
  // The path global is an optional and stays unset.
  EXPECT_FALSE(modMain::deliciousLibraryFile.has_value());

  area("efExport").setPlainText("/typed/covers");
  EXPECT_EQ(area("efExport").toolTip(), "/typed/covers (Click to change)");
  EXPECT_EQ(modMain::ImageExportDirName, "");
  EXPECT_FALSE(modMain::ImageExportDir.has_value());

  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_TRUE(dialogs->openFileRequests.empty());
}

TEST_F(Window1HandlersTest, ARightClickOpensNoDialog) {
  QWidget* viewport = area("efLibrary").viewport();
  // Only a right-button press is sent, and it leads to no open-file request.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  EXPECT_TRUE(dialogs->openFileRequests.empty());
}

}  // namespace
