/*
 * Tests the terminal dialogs, built from an input stream, an error stream and a flag saying
 * whether input is a terminal. Messages and prompts go to the error stream. Questions read typed
 * answers only when the flag is set, and the file choices come back empty with a note.
 */
#include "platform/TerminalDialogs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TerminalDialogsTest, AMessageGoesToTheErrorStream) {
  std::istringstream in;
  std::ostringstream err;
  vt::TerminalDialogs dialogs(in, err, false);
  dialogs.showMessage("Required MySQL options are missing!");
  EXPECT_EQ(err.str(), "Required MySQL options are missing!\n");
}

TEST(TerminalDialogsTest, WithoutATerminalAQuestionIsAnsweredNoAndThatIsPrinted) {
  std::istringstream in("y\n");  // never read
  std::ostringstream err;
  vt::TerminalDialogs dialogs(in, err, false);
  EXPECT_FALSE(dialogs.askYesNo("The database does not exist. Do you want to try to create it?"));
  EXPECT_EQ(err.str(),
            "The database does not exist. Do you want to try to create it? [y/N] No (standard "
            "input is not a terminal)\n");
  // Reading the input afterwards proves that askYesNo left it untouched when the flag is false.
  std::string unread;
  std::getline(in, unread);
  EXPECT_EQ(unread, "y");
}

TEST(TerminalDialogsTest, OnATerminalTheTypedAnswerDecides) {
  struct Case {
    const char* typed;
    bool answer;
  };
  // Answers are trimmed and compared without regard to case. An empty line or the end of input
  // counts as no, and an unclear word makes it ask again, so "maybe" then "y" gives true.
  const Case cases[] = {{"y\n", true},       {"YES\n", true}, {" yes \n", true}, {"n\n", false},
                        {"no\n", false},     {"\n", false},   {"", false},  // end of input
                        {"maybe\ny\n", true}};  // asked again until the answer is clear
  for (const Case& c : cases) {
    std::istringstream in(c.typed);
    std::ostringstream err;
    vt::TerminalDialogs dialogs(in, err, true);
    EXPECT_EQ(dialogs.askYesNo("OK to proceed?"), c.answer) << "typed: " << c.typed;
    // rfind at position 0 tests only that the output starts with the prompt and its [y/N] suffix;
    // a repeated prompt after it is not compared.
    EXPECT_EQ(err.str().rfind("OK to proceed? [y/N] ", 0), 0u) << err.str();
  }
}

TEST(TerminalDialogsTest, FileDialogsChooseNothingAndSaySo) {
  std::istringstream in("/tmp/answer\n");
  std::ostringstream err;
  vt::TerminalDialogs dialogs(in, err, true);
  EXPECT_FALSE(dialogs.chooseOpenFile({"Select Library File", "", std::nullopt}));
  EXPECT_FALSE(dialogs.chooseFolder({"Select Image Folder", "Select", std::nullopt}));
  // For a save request the note names the second field, the title, while the open and folder
  // requests use their first.
  EXPECT_FALSE(dialogs.chooseSaveFile({"Save script as:", "Save Script", "Vellumtide.sql", {}}));
  EXPECT_EQ(err.str(),
            "Select Library File: nothing chosen (no file dialog without a display)\n"
            "Select Image Folder: nothing chosen (no file dialog without a display)\n"
            "Save Script: nothing chosen (no file dialog without a display)\n");
}

}  // namespace
