/*
 * Exercises the Qt dialogs by answering each modal dialog from inside its own event loop.
 * whenShown queues a zero-delay timer, and the dialog call that follows opens its dialog and runs
 * its modal loop. The timer then fires, checks the active modal widget and closes it by clicking
 * or accepting, and the call returns what was chosen. So each whenShown must come right before
 * exactly one dialog call. The last test reruns this program with a fresh home folder to show that
 * the file dialogs write nothing there.
 */
#include "platform/QtDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/Command.h"
#include "support/TempDir.h"

namespace {

// Runs the check on the modal dialog that the next call opens, then lets the check close it.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> check) {
  // A zero-delay single shot waits for the event loop, which first turns inside the modal loop of
  // the dialog call that follows; run at once, the check would find no dialog yet.
  QTimer::singleShot(0, [check] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no modal dialog of the expected kind";
      // Closing whichever modal widget is up ends its loop, so the dialog call returns and the
      // test fails instead of hanging.
      if (QWidget* other = QApplication::activeModalWidget()) {
        other->close();
      }
      return;
    }
    check(*dialog);
  });
}

TEST(QtDialogsTest, AMessageHasOneOkButton) {
  vt::QtDialogs dialogs;
  // If showMessage returned without running a modal loop, the timer would not fire before the
  // check below, and seen would stay false.
  bool seen = false;
  whenShown<QMessageBox>([&](QMessageBox& box) {
    seen = true;
    EXPECT_EQ(box.text(), "Required MySQL options are missing!");
    EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    box.button(QMessageBox::Ok)->click();
  });
  dialogs.showMessage("Required MySQL options are missing!");
  EXPECT_TRUE(seen);
}

TEST(QtDialogsTest, AQuestionHasYesAndNoAndTheQuestionIcon) {
  vt::QtDialogs dialogs;
  for (bool yes : {true, false}) {
    whenShown<QMessageBox>([yes](QMessageBox& box) {
      EXPECT_EQ(box.text(), "OK to proceed?");
      EXPECT_EQ(box.icon(), QMessageBox::Question);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
      box.button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    EXPECT_EQ(dialogs.askYesNo("OK to proceed?"), yes);
  }
}

TEST(QtDialogsTest, TheOpenFileDialogStartsWhereAskedAndGivesTheChosenFile) {
  vt::test::TempDir dir;
  const auto store = dir.write("Library/Delicious Library Items.deliciouslibrary2", "x");
  vt::QtDialogs dialogs;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Select Library File");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // The dialog must open in the asked folder, the Library folder inside the temporary one,
    // compared as absolute paths.
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), (dir / "Library").string());
    dialog.selectFile(QString::fromStdString(store.string()));
    static_cast<QDialog&>(dialog).accept();
  });
  // An open request holds the title, the accept caption and the start folder, as the folder test
  // below shows with a caption; here the caption is empty.
  auto chosen = dialogs.chooseOpenFile({"Select Library File", "", dir / "Library"});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, store);

  whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(dialogs.chooseOpenFile({"Select Library File", "", dir.path()}));
}

TEST(QtDialogsTest, TheFolderDialogCarriesTheActionCaption) {
  vt::test::TempDir dir;
  std::filesystem::create_directories(dir / "Images");
  vt::QtDialogs dialogs;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Select Image Folder");
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Select");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), dir.path().string());
    dialog.selectFile(QString::fromStdString((dir / "Images").string()));
    static_cast<QDialog&>(dialog).accept();
  });
  auto chosen = dialogs.chooseFolder({"Select Image Folder", "Select", dir.path()});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, dir / "Images");
}

TEST(QtDialogsTest, TheSaveDialogSuggestsTheName) {
  vt::test::TempDir dir;
  vt::QtDialogs dialogs;
  whenShown<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Save Script");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), "Save script as:");
    // The suggested name is read from the child line edit named fileNameEdit; ASSERT_NE ends the
    // check if no such child exists.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Vellumtide.sql");
    static_cast<QDialog&>(dialog).accept();
  });
  // A save request holds the label beside the name box, the title, the suggested name and the
  // start folder; accepting without typing returns that name joined to the start folder.
  auto chosen =
      dialogs.chooseSaveFile({"Save script as:", "Save Script", "Vellumtide.sql", dir.path()});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, dir / "Vellumtide.sql");
}

// Qt keeps a file dialog's history (folders visited) in QtProject.conf in the user's settings
// folder. A test program run on its own, with the home or settings folder that its user gives it,
// leaves them as they were: it runs in a home of its own.
TEST(QtDialogsTest, ATestProgramLeavesTheHomeItIsGivenAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> settingsFolder;  // XDG_CONFIG_HOME below the home; none: unset
  };
  const Case cases[] = {{"home alone", {}}, {"home and settings folder", {"settings"}}};
  // The test reruns its own executable, found through the Linux proc link to the running program.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vt::test::TempDir home;
    vt::test::CommandOptions options;
    // HOME points at an empty temporary folder; the two cases differ only in whether
    // XDG_CONFIG_HOME is removed or set to a folder below that home.
    options.setting = {{"HOME", home.path().string()}};
    if (c.settingsFolder.empty()) {
      options.unset = {"XDG_CONFIG_HOME"};
    } else {
      options.setting["XDG_CONFIG_HOME"] = (home / c.settingsFolder.front()).string();
    }
    // The gtest filter runs only the open-file and save-file tests, so real file dialogs open
    // under the given environment.
    vt::test::Command dialogs(
        {program.string(),
         "--gtest_filter=QtDialogsTest.TheOpenFileDialog*:QtDialogsTest.TheSave*"},
        options);

    EXPECT_EQ(vt::test::described(dialogs.finish()), "exit 0") << dialogs.output();
    // Counting two passed tests guards against a filter that matches nothing, which would also
    // exit 0.
    EXPECT_NE(dialogs.output().find("[  PASSED  ] 2 tests."), std::string::npos)
        << dialogs.output();
    // An empty map means nothing at all was written below the home, neither settings nor dialog
    // history.
    EXPECT_EQ(vt::test::everythingBelow(home.path()), (std::map<std::string, std::string>{}));
  }
}

}  // namespace
