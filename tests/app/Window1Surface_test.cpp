/*
 * Tests the main window's surface. Controls are found by name and widget type. A run of DoExport
 * holds every settings control disabled and gives them back when it ends, whether it finishes or a
 * store error is thrown. The run tests use the export fixture's window, database, store and
 * scripted dialogs. A handler is connected to statusShown before DoExport; at one mid-run status
 * it records which settings controls are enabled, then types, clicks and presses as a user would.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTreeWidget>
#include <iterator>

#include "app/Window1.h"
#include "export/ExportRunFixture.h"
#include "platform/ScriptedDialogs.h"
#include "records/StoreError.h"

namespace {

class NoDialogs : public vt::Dialogs {
 public:
  void showMessage(const std::string&) override {}
  bool askYesNo(const std::string&) override { return false; }
  std::optional<std::filesystem::path> chooseOpenFile(const OpenFileRequest&) override {
    return {};
  }
  std::optional<std::filesystem::path> chooseFolder(const FolderRequest&) override { return {}; }
  std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest&) override {
    return {};
  }
};

TEST(Window1SurfaceTest, TheEngineFindsItsControlsByName) {
  Window1 window(std::make_shared<vt::ScriptedDialogs>());
  EXPECT_EQ(window.control<QGroupBox>("gbStatus").title(), "Status: Ready");
  EXPECT_EQ(window.control<QProgressBar>("pBar").value(), 0);
  EXPECT_EQ(window.control<QProgressBar>("pBar").maximum(), 100);
  EXPECT_EQ(window.control<QTreeWidget>("ListBox1").headerItem()->text(0), "Title");
  EXPECT_EQ(window.control<QCheckBox>("cbShelves").text(), "Shelves");
  EXPECT_EQ(window.control<QCheckBox>("cbLoans").text(), "Friends and Loans");
  // control<T> throws AbsentObjectError in two cases: the name exists with another widget type, or
  // no control has the name.
  EXPECT_THROW(window.control<QCheckBox>("gbStatus"), vt::AbsentObjectError) << "wrong kind";
  EXPECT_THROW(window.control<QCheckBox>("cbNothing"), vt::AbsentObjectError) << "missing";
}

// Every control that changes a setting, as a user reaches it.
const char* const kSettingsControls[] = {
    "efLibrary",  "bbLibrary", "efExport", "bbExport", "efHost",   "efPort",    "efUser",
    "efPassword", "efDBName",  "efTable",  "cbMovies", "cbAlbums", "cbBooks",   "cbGames",
    "cbSoftware", "cbGadgets", "cbTools",  "cbToys",   "cbLarge",  "cbShelves", "cbLoans"};

class Window1RunSettingsTest : public vt::test::ExportRunFixture {
 protected:
  // Names come back in kSettingsControls order, so an empty result means every settings control
  // was disabled. control<QWidget> throws for an unknown name, so renaming a control in the window
  // breaks this list.
  std::vector<std::string> enabledControls() const {
    std::vector<std::string> enabled;
    for (const char* name : kSettingsControls) {
      if (window->control<QWidget>(name).isEnabled()) {
        enabled.emplace_back(name);
      }
    }
    return enabled;
  }

  // What a user does to the settings in the middle of a run: types another table name, clicks
  // a check box and the library field (which opens its dialog when enabled).
  void tryToChangeTheSettings() {
    QLineEdit& table = window->control<QLineEdit>("efTable");
    for (const char letter : std::string("_b")) {
      // The event carries the text as well as the key code, since a QLineEdit inserts the event's
      // text. The two presses would turn "titles" into "titles_b".
      QKeyEvent press(QEvent::KeyPress, letter == '_' ? Qt::Key_Underscore : Qt::Key_B,
                      Qt::NoModifier, QString(QChar(letter)));
      QApplication::sendEvent(&table, &press);
    }
    window->control<QCheckBox>("cbMovies").click();
    // The press goes to the viewport because a QPlainTextEdit takes its mouse events there.
    QWidget* viewport = window->control<QPlainTextEdit>("efLibrary").viewport();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &click);
  }
};

TEST_F(Window1RunSettingsTest, ARunKeepsTheSettingsItStartedWith) {
  VT_REQUIRE_MYSQL();
  useStore({{.type = "Book", .title = "B", .uuid = "UUID-B"},
            {.type = "Book", .title = "C", .uuid = "UUID-C"}});
  // With titles_b present, typed input that got through would send rows there without any error,
  // so the zero count below means something.
  createExportTables(db, "titles_b");  // where the typed name would lead
  modMain::blExportShelves = modMain::blExportLoans = true;
  window->Event_Open();
  ASSERT_EQ(enabledControls().size(), std::size(kSettingsControls));
  // Starts non-empty so the final check fails if the status handler never ran.
  std::vector<std::string> enabledDuringTheRun{"not looked at"};
  QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
    // The second loans status comes after the run has started writing, so this samples the
    // controls in the middle of the run.
    if (text == "Status: Processing borrowers and loans... 2") {
      enabledDuringTheRun = enabledControls();
      tryToChangeTheSettings();
    }
  });

  window->DoExport();

  EXPECT_EQ(enabledDuringTheRun, std::vector<std::string>{});
  EXPECT_EQ(statuses.back(), "Status: Done. 3 processed.");
  EXPECT_EQ(count("titles"), "3") << "every title went to the table the run started with";
  EXPECT_EQ(count("titles_b"), "0");
  EXPECT_EQ(window->control<QLineEdit>("efTable").text(), "titles");
  EXPECT_EQ(modMain::mysqlTable, "titles");
  EXPECT_FALSE(window->control<QCheckBox>("cbMovies").isChecked());
  EXPECT_TRUE(dialogs->shown.empty()) << "no dialog opened from a held control";
  EXPECT_EQ(enabledControls().size(), std::size(kSettingsControls)) << "given back at the end";
  // efSocket is outside kSettingsControls and stays disabled before, during and after a run.
  EXPECT_FALSE(window->control<QLineEdit>("efSocket").isEnabled()) << "never enabled";
}

TEST_F(Window1RunSettingsTest, ARunEndedByAnErrorGivesTheSettingsBack) {
  VT_REQUIRE_MYSQL();
  // A plain-text file where an SQLite store is expected makes DoExport throw. The checks after it
  // show that the controls, the status title and the progress bar are still restored.
  dir.write("not-a-store.sqlite", "plain text");
  useLibrary(dir / "not-a-store.sqlite");
  modMain::blExportBooks = true;
  window->Event_Open();

  EXPECT_THROW(window->DoExport(), vt::StoreError);

  EXPECT_EQ(enabledControls().size(), std::size(kSettingsControls));
  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Ready");
  EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);
}

}  // namespace
