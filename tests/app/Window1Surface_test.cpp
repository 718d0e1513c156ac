#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QTreeWidget>

#include "app/Window1.h"
#include "platform/ScriptedDialogs.h"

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
  EXPECT_THROW(window.control<QCheckBox>("gbStatus"), vt::AbsentObjectError) << "wrong kind";
  EXPECT_THROW(window.control<QCheckBox>("cbNothing"), vt::AbsentObjectError) << "missing";
}

}  // namespace
