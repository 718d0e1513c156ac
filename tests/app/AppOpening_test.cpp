/*
 * Drives the application through opening, closing, the command-line flag, unhandled errors, the
 * About window and windowed export runs. Each fixture builds on AppTest, whose helpers give a
 * scratch directory, the settings file, recorded dialogs and log lines, a fresh main window,
 * opening, and an event loop that returns the exit code. Most tests write a settings file with
 * plist, open a window on it, and then compare the window's controls, the modMain globals, the
 * dialogs and the log. The export tests also need the test MySQL server and a store built by
 * StoreBuilder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/AppTestEnvironment.h"
#include "app/MenuBar1.h"
#include "app/UnhandledError.h"
#include "app/Window1.h"
#include "app/winAbout.h"
#include "export/RunGuard.h"
#include "platform/Errors.h"
#include "plist/plist.h"
#include "records/modMain.h"
#include "support/StoreBuilder.h"
#include "support/TestMySql.h"

namespace {

using vt::test::AppTest;

// Text of the named line field, read through Window1::control by object name.
std::string fieldText(Window1& window, const char* name) {
  return window.control<QLineEdit>(name).text().toStdString();
}

std::string areaText(Window1& window, const char* name) {
  return window.control<QPlainTextEdit>(name).toPlainText().toStdString();
}

bool checked(Window1& window, const char* name) {
  return window.control<QCheckBox>(name).isChecked();
}

// The parent folders are made first so that Save has a folder to write into; fill edits the root
// before the one save.
void writeSettings(const std::filesystem::path& file, const std::function<void(plistDict&)>& fill) {
  std::filesystem::create_directories(file.parent_path());
  plist document(file);
  fill(*document.root);
  document.Save();
}

// Settings that export the library into the test database on the private server.
void writeServerSettings(const std::filesystem::path& file, const vt::test::TestDatabase& database,
                         const std::filesystem::path& library) {
  // Only the settings the export needs are written; the table is always "titles", the table the
  // tests read back.
  writeSettings(file, [&](plistDict& root) {
    const auto& server = database.settings();
    root.SetString("mysqlDBName", database.name());
    root.SetString("mysqlTable", "titles");
    root.SetString("mysqlHostName", server.host);
    root.SetInteger("mysqlPort", server.port);
    root.SetString("mysqlUser", server.user);
    root.SetString("mysqlPass", server.password);
    root.SetString("deliciousLibraryFileName", library.string());
  });
}

class OpeningTest : public AppTest {};

TEST_F(OpeningTest, AFirstRunShowsTheDefaultsInTheWindow) {
  // A store file at the default library path and an existing documents folder come before the
  // window, so the defaults shown below point at files that exist.
  dir.write("home/.local/share/Delicious Library 2/Delicious Library Items.deliciouslibrary2",
            "store");
  std::filesystem::create_directories(documents());
  auto window = makeWindow();

  openApplication(*window);

  EXPECT_FALSE(modMain::blCmdMode);
  // Log lines are expected only in command-line mode, as ClosingTest shows.
  EXPECT_TRUE(logLines().empty()) << "a windowed run writes no debug-log line";
  EXPECT_EQ(fieldText(*window, "efHost"), "localhost");
  EXPECT_EQ(fieldText(*window, "efPort"), "3306");
  EXPECT_EQ(fieldText(*window, "efDBName"), "deliciouslibrary");
  EXPECT_EQ(fieldText(*window, "efTable"), "titles");
  EXPECT_EQ(fieldText(*window, "efUser"), "");
  EXPECT_EQ(fieldText(*window, "efPassword"), "");
  EXPECT_EQ(fieldText(*window, "efSocket"), "Not available");
  EXPECT_EQ(areaText(*window, "efLibrary"), defaultLibrary().string());
  EXPECT_EQ(areaText(*window, "efExport"), documents().string());
  EXPECT_EQ(window->control<QPlainTextEdit>("efLibrary").toolTip().toStdString(),
            defaultLibrary().string() + " (Click to change)");
  EXPECT_EQ(window->control<QPlainTextEdit>("efExport").toolTip().toStdString(),
            documents().string() + " (Click to change)");

  // By default only movies, albums and books are checked; the other kinds, large images, shelves
  // and loans are not.
  for (const char* box : {"cbMovies", "cbAlbums", "cbBooks"}) {
    EXPECT_TRUE(checked(*window, box)) << box;
  }
  for (const char* box : {"cbGames", "cbSoftware", "cbGadgets", "cbTools", "cbToys", "cbLarge",
                          "cbShelves", "cbLoans"}) {
    EXPECT_FALSE(checked(*window, box)) << box;
  }
  EXPECT_TRUE(dialogs().shown.empty());
  EXPECT_FALSE(App::instance().FileMenu().menuAction()->isVisible());
  EXPECT_TRUE(modMain::ABBook) << "the address book is taken";
  EXPECT_FALSE(modMain::libraryHasBeenLoaded);
}

TEST_F(OpeningTest, EmptySettingsOpenWithoutMessagesAndLeaveTheUserFieldAlone) {
  // A file that holds only an empty host: every other text reads as empty, the port as 0, and each
  // kind box as checked (see the checks below).
  writeSettings(settingsFile(), [](plistDict& root) { root.SetString("mysqlHostName", ""); });
  auto window = makeWindow();
  {
    // Text already in the user field (as a layout could put there) stays when no user is set.
    QSignalBlocker quiet(window->control<QLineEdit>("efUser"));
    window->control<QLineEdit>("efUser").setText("earlier");
  }

  openApplication(*window);

  EXPECT_TRUE(dialogs().shown.empty()) << "no \"Not a valid ...\" message while opening";
  EXPECT_EQ(fieldText(*window, "efHost"), "");
  EXPECT_EQ(fieldText(*window, "efDBName"), "");
  EXPECT_EQ(fieldText(*window, "efTable"), "");
  EXPECT_EQ(fieldText(*window, "efPort"), "0");
  // With no user in the settings, opening leaves the field's earlier text.
  EXPECT_EQ(fieldText(*window, "efUser"), "earlier");
  EXPECT_EQ(areaText(*window, "efLibrary"), "");
  // The tool tip is the path followed by " (Click to change)", so an empty path leaves the leading
  // blank.
  EXPECT_EQ(window->control<QPlainTextEdit>("efLibrary").toolTip(), " (Click to change)");
  for (const char* box : {"cbMovies", "cbAlbums", "cbBooks", "cbGames", "cbSoftware", "cbGadgets",
                          "cbTools", "cbToys"}) {
    EXPECT_TRUE(checked(*window, box)) << box;
  }
  EXPECT_EQ(modMain::mysqlPort, 0);
  EXPECT_EQ(modMain::mysqlHostName, "");
}

TEST_F(OpeningTest, StoredSettingsAreShownAndStayAsTheyWere) {
  writeSettings(settingsFile(), [this](plistDict& root) {
    root.SetString("mysqlDBName", "catalogue");
    root.SetString("mysqlTable", "items");
    // A single blank is kept as the host, untrimmed, both in the field and in modMain.
    root.SetString("mysqlHostName", " ");
    root.SetInteger("mysqlPort", 3307);
    root.SetString("mysqlUser", "reader");
    // The quote in the password stays as written in the field and in modMain.
    root.SetString("mysqlPass", "s3cret'");
    root.SetString("deliciousLibraryFileName", (dir / "lib.sqlite").string());
    root.SetString("ImageExportDirName", (dir / "covers").string());
    for (const char* key : {"blExportAlbums", "blExportMovies", "blExportBooks", "blExportGames",
                            "blExportSoftware", "blExportGadgets", "blExportTools"}) {
      root.SetBoolean(key, false);
    }
    root.SetBoolean("blExportToys", true);
    root.SetBoolean("blExportImages", true);
    root.SetBoolean("blExportLoans", true);
    root.SetBoolean("blExportShelves", false);
  });
  auto window = makeWindow();

  openApplication(*window);

  EXPECT_EQ(fieldText(*window, "efDBName"), "catalogue");
  EXPECT_EQ(fieldText(*window, "efTable"), "items");
  EXPECT_EQ(fieldText(*window, "efHost"), " ");
  EXPECT_EQ(fieldText(*window, "efPort"), "3307");
  EXPECT_EQ(fieldText(*window, "efUser"), "reader");
  EXPECT_EQ(fieldText(*window, "efPassword"), "s3cret'");
  EXPECT_EQ(areaText(*window, "efLibrary"), (dir / "lib.sqlite").string());
  EXPECT_EQ(areaText(*window, "efExport"), (dir / "covers").string());
  EXPECT_TRUE(checked(*window, "cbToys"));
  // cbLarge shows blExportImages: the file sets that flag and no key named after large images.
  EXPECT_TRUE(checked(*window, "cbLarge"));
  EXPECT_TRUE(checked(*window, "cbLoans"));
  EXPECT_FALSE(checked(*window, "cbShelves"));
  EXPECT_FALSE(checked(*window, "cbMovies"));

  // The handlers that filling ran wrote back exactly what was read.
  EXPECT_EQ(modMain::mysqlPort, 3307);
  EXPECT_EQ(modMain::mysqlHostName, " ");
  EXPECT_EQ(modMain::mysqlPass, "s3cret'");
  EXPECT_EQ(modMain::deliciousLibraryFile, dir / "lib.sqlite");
  EXPECT_TRUE(modMain::blExportToys && modMain::blExportImages && modMain::blExportLoans);
  EXPECT_FALSE(modMain::blExportShelves || modMain::blExportMovies);
  EXPECT_TRUE(dialogs().shown.empty());
}

// Every box starts unchecked, so with every flag on each box changes once, in the order in
// which opening sets them.
TEST_F(OpeningTest, OpeningSetsTheCheckBoxesInItsOrder) {
  writeSettings(settingsFile(), [](plistDict& root) {
    // The keys here list books before movies; the expected order below lists movies first, so the
    // order comes from opening, not from the file.
    for (const char* key : {"blExportAlbums", "blExportBooks", "blExportMovies", "blExportGames",
                            "blExportSoftware", "blExportGadgets", "blExportTools", "blExportToys",
                            "blExportImages", "blExportLoans", "blExportShelves"}) {
      root.SetBoolean(key, true);
    }
  });
  auto window = makeWindow();
  std::vector<std::string> changed;
  // Each box must start unchecked, or setting it to true would not emit toggled and the list would
  // miss it.
  for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
    ASSERT_FALSE(box->isChecked()) << box->objectName().toStdString();
    QObject::connect(box, &QCheckBox::toggled,
                     [&changed, box] { changed.push_back(box->objectName().toStdString()); });
  }

  openApplication(*window);

  EXPECT_EQ(changed, (std::vector<std::string>{"cbAlbums", "cbMovies", "cbBooks", "cbGames",
                                               "cbSoftware", "cbGadgets", "cbTools", "cbToys",
                                               "cbLarge", "cbLoans", "cbShelves"}));
}

// Uses the shared App instance instead of makeWindow and goes through its own opening events.
TEST_F(OpeningTest, StartUpOpensTheApplicationThenShowsItsFilledMainWindow) {
  App& app = App::instance();
  app.runOpeningEvents();
  Window1& window = app.mainWindow();

  EXPECT_TRUE(window.isVisible());
  // The default host shows in the field, so the settings were read before the window was filled.
  EXPECT_EQ(fieldText(window, "efHost"), "localhost") << "the settings were loaded first";
  // The settings file exists after opening, so opening wrote it.
  EXPECT_TRUE(std::filesystem::exists(settingsFile()));
  EXPECT_FALSE(app.FileMenu().menuAction()->isVisible());
  EXPECT_EQ(&app.mainWindow(), &window) << "one main window";
  window.hide();
}

TEST_F(OpeningTest, OpeningLeavesTheStatusProgressAndListAsTheLayoutMadeThem) {
  auto window = makeWindow();
  openApplication(*window);
  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Ready");
  EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);
  EXPECT_EQ(window->control<QTreeWidget>("ListBox1").topLevelItemCount(), 0);
}

struct CommandLineCase {
  const char* name;
  QStringList arguments;
  bool commandLineMode;
};

class CommandLineFlagTest : public testing::TestWithParam<CommandLineCase> {};

// Mode is chosen by looking at each argument on its own, as the cases below show.
TEST_P(CommandLineFlagTest, CmdAnywhereInTheCommandLineSelectsCommandLineMode) {
  EXPECT_EQ(App::asksForCommandLineMode(GetParam().arguments), GetParam().commandLineMode);
}

// "--cmd" selects the mode wherever it sits inside one argument ("x--cmdy", "--cmdline"). It must
// be lowercase with two dashes, and is not found when split across arguments ("--c", "md").
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineFlagTest,
    testing::Values(CommandLineCase{"Alone", {"vellumtide", "--cmd"}, true},
                    CommandLineCase{"InsideAnArgument", {"vellumtide", "x--cmdy"}, true},
                    CommandLineCase{"WithMoreLetters", {"vellumtide", "--cmdline"}, true},
                    CommandLineCase{"AmongOthers", {"vellumtide", "-v", "--cmd", "z"}, true},
                    CommandLineCase{"None", {"vellumtide"}, false},
                    CommandLineCase{"OtherCase", {"vellumtide", "--CMD"}, false},
                    CommandLineCase{"OneDash", {"vellumtide", "-cmd"}, false},
                    CommandLineCase{"SplitAcrossArguments", {"vellumtide", "--c", "md"}, false}),
    [](const testing::TestParamInfo<CommandLineCase>& caseInfo) { return caseInfo.param.name; });

class ClosingTest : public AppTest {
 protected:
  // The file is removed and the name changed after opening, so a file with the new name after
  // closing can only come from the save on closing.
  void SetUp() override {
    AppTest::SetUp();
    window = makeWindow();
    openApplication(*window);
    std::filesystem::remove(settingsFile());
    modMain::mysqlDBName = "changed since opening";
  }

  // Reads the settings file anew from disk, not from modMain::prefs.
  std::string savedDatabaseName() const {
    return plist(settingsFile()).root->GetString("mysqlDBName");
  }

  std::unique_ptr<Window1> window;
};

TEST_F(ClosingTest, ClosingSavesTheSettingsAndEndsTheProgramWithZero) {
  window->show();
  // Closing the only window ends the loop with exit code 0, and a windowed run logs nothing.
  EXPECT_EQ(runEventLoop([this] { window->close(); }), 0);
  EXPECT_EQ(savedDatabaseName(), "changed since opening");
  EXPECT_TRUE(logLines().empty());
}

TEST_F(ClosingTest, InCommandLineModeClosingLogsTheLastLine) {
  modMain::blCmdMode = true;
  // A run leaves a settings file that was removed while it ran removed: here the file stands
  // again, as the run itself last wrote it.
  modMain::prefs->Save();
  EXPECT_EQ(runEventLoop([this] { window->close(); }), 0) << "closing a hidden window";
  // In command-line mode closing writes exactly one log line and still saves the settings.
  EXPECT_EQ(logLines(), std::vector<std::string>{"Vellumtide: Done."});
  EXPECT_EQ(savedDatabaseName(), "changed since opening");
}

TEST_F(ClosingTest, ClosingEndsTheProgramEvenWhenTheSettingsCannotBeWritten) {
  // "blocked" is a plain file, so the settings path inside it cannot be written; closing still
  // ends with 0.
  dir.write("blocked", "");
  modMain::preferencesFile = dir / "blocked/settings.plist";
  window->show();
  EXPECT_EQ(runEventLoop([this] { window->close(); }), 0);
  EXPECT_FALSE(std::filesystem::exists(*modMain::preferencesFile));
}

TEST_F(ClosingTest, AClosingDuringARunWaitsForTheRunThenSavesAndQuits) {
  window->show();
  bool closedDuringRun = true;
  const int code = runEventLoop([&] {
    {
      // While the guard lives a run is in progress: the close is recorded but the window stays
      // open and nothing is saved. When the guard ends, the close goes through.
      vt::RunGuard run(*window);
      window->close();
      window->processPendingEvents();
      closedDuringRun = !window->isVisible();
      EXPECT_TRUE(window->closeRequestedDuringRun());
      EXPECT_FALSE(std::filesystem::exists(settingsFile())) << "not saved during the run";
    }
  });
  // Checks the window was still visible right after the close inside the run.
  EXPECT_FALSE(closedDuringRun);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(savedDatabaseName(), "changed since opening");
}

class UnhandledErrorTest : public AppTest {};

TEST_F(UnhandledErrorTest, AWindowedRunShowsTheErrorAndGoesOn) {
  auto window = makeWindow();
  openApplication(*window);

  // vt::guarded catches the error; in a windowed run its text becomes one dialog message.
  vt::guarded([] { throw vt::AbsentObjectError("/tmp/x.sqlite is not a library: no table Z"); });

  EXPECT_EQ(dialogs().messages,
            std::vector<std::string>{"/tmp/x.sqlite is not a library: no table Z"});
  // Saving still works after the error, so the window goes on.
  window->DoSavePrefs();
  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Preferences saved.");
}

TEST_F(UnhandledErrorTest, AnErrorInAnEventHandlerReachesThePathThroughTheEventLoop) {
  auto window = makeWindow();
  openApplication(*window);
  QObject receiver;
  // Queued, the throw happens inside the event loop, not in this call.
  QMetaObject::invokeMethod(
      &receiver, [] { throw std::runtime_error("thrown inside the event loop"); },
      Qt::QueuedConnection);
  window->processPendingEvents();
  EXPECT_EQ(dialogs().messages, std::vector<std::string>{"thrown inside the event loop"});
}

// Command-line mode is set after opening, with the settings file removed, so a file left at the
// end would show that a save took place.
TEST_F(UnhandledErrorTest, CommandLineModeEndsWithOneWithoutTheLastLineOrSaving) {
  auto window = makeWindow();
  openApplication(*window);
  std::filesystem::remove(settingsFile());
  modMain::blCmdMode = true;

  const int code = runEventLoop([] {
    vt::guarded([] { throw vt::AbsentObjectError("/tmp/x.sqlite: no such table: ZSHELF"); });
  });

  // An error ends a command-line run with 1 and a single error log line instead of the closing
  // line. No dialog is shown and nothing is saved.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(logLines(),
            std::vector<std::string>{"Vellumtide: Error: /tmp/x.sqlite: no such table: ZSHELF"});
  EXPECT_TRUE(dialogs().shown.empty());
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

}  // namespace

namespace {

class WindowedRunTest : public vt::test::AppTest {};

TEST_F(WindowedRunTest, AFileThatIsNoStoreIsNamedInAMessageAndTheWindowGoesOn) {
  VT_REQUIRE_MYSQL();
  vt::test::TestDatabase database;
  vt::test::createExportSchema(database);
  // A text file under a .sqlite name, which the store connection cannot open as a library.
  const std::filesystem::path notAStore = dir.write("notes.sqlite", "not a database\n");
  writeServerSettings(settingsFile(), database, notAStore);
  auto window = makeWindow();
  openApplication(*window);
  window->show();

  window->control<QAction>("tbExport").trigger();

  // Exactly one message, naming the file, and the run is over: the window stays, with export
  // enabled again.
  ASSERT_EQ(dialogs().messages.size(), 1u) << testing::PrintToString(dialogs().shown);
  EXPECT_NE(dialogs().messages[0].find(notAStore.string()), std::string::npos)
      << dialogs().messages[0];
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->runInProgress());
  EXPECT_TRUE(window->control<QAction>("tbExport").isEnabled());

  // Saving afterwards works and adds no second message.
  window->control<QAction>("tbSave").trigger();
  EXPECT_EQ(window->control<QGroupBox>("gbStatus").title(), "Status: Preferences saved.");
  EXPECT_EQ(dialogs().messages.size(), 1u);
}

}  // namespace

namespace {

class AboutTest : public vt::test::AppTest {};

TEST_F(AboutTest, TheAboutItemShowsTheOneOpenAboutWindowOrANewOne) {
  App& app = App::instance();
  app.installAboutHandler();
  // The About item is found by object name in the menu bar after the handler is installed.
  QAction& item = *app.menuBar1().findChild<QAction*>("About");

  item.trigger();
  QPointer<winAbout> first = &app.aboutWindow();
  EXPECT_TRUE(first->isVisible());
  item.trigger();
  EXPECT_EQ(&app.aboutWindow(), first.data()) << "shown again, not made twice";
  EXPECT_FALSE(app._About_Action());

  first->close();
  // Closing schedules the window's deletion. Sending the posted DeferredDelete events carries it
  // out, and the QPointer turns null once the window is destroyed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "closing ends it";
  item.trigger();
  EXPECT_TRUE(app.aboutWindow().isVisible()) << "a new one";
  app.aboutWindow().close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialogs().shown.empty());
}

}  // namespace

namespace {

TEST_F(WindowedRunTest, ClosingDuringAnExportEndsItThenSavesAndQuits) {
  VT_REQUIRE_MYSQL();
  vt::test::TestDatabase database;
  vt::test::createExportSchema(database);
  vt::test::StoreBuilder store;
  // Three titles give the run rows to go past, so the close can come while rows remain.
  for (const char* title : {"A", "B", "C"}) {
    store.addTitle({.type = "Book", .title = title});
  }
  const std::filesystem::path library = store.write(dir / "store.sqlite");
  writeServerSettings(settingsFile(), database, library);
  auto window = makeWindow();
  openApplication(*window);
  window->show();
  // Removed after opening, so the file read at the end can only come from the save on closing.
  std::filesystem::remove(settingsFile());
  bool closedDuringRun = false;
  // Status texts mark the run's progress; the close is sent from inside the run when this text
  // appears.
  QObject::connect(window.get(), &Window1::statusShown, [&](const QString& text) {
    if (text == "Status: Processing Book... 2") {
      closedDuringRun = true;
      window->close();  // the user closes the window during the first row
    }
  });

  const int code = runEventLoop([&] {
    window->control<QAction>("tbExport").trigger();
    if (!closedDuringRun) {
      // The run ended before its second row: close anyway, so the loop ends and the test fails.
      ADD_FAILURE() << "the run ended early: " << testing::PrintToString(dialogs().shown);
      window->close();
    }
  });

  EXPECT_EQ(code, 0);
  EXPECT_FALSE(window->isVisible());
  // Only the first title reaches the table: the close stops the run before the next title is
  // written.
  EXPECT_EQ(database.rows("SELECT Title FROM titles"), std::vector<std::string>{"A"});
  EXPECT_EQ(plist(settingsFile()).root->GetString("mysqlDBName"), database.name())
      << "saved on closing, once the run had ended";
  EXPECT_TRUE(dialogs().shown.empty());
}

}  // namespace
