/*
 * Shows dialogs without a display, over an input stream and an error stream. Messages and prompts
 * go to err_, and answers are read line by line from in_. The default constructor binds these to
 * standard input and standard error, and decides interactivity once, with isatty, at construction.
 */
#include "platform/TerminalDialogs.h"

#include <unistd.h>

#include <iostream>

#include "platform/Text.h"

namespace vt {

TerminalDialogs::TerminalDialogs() : TerminalDialogs(std::cin, std::cerr, isatty(STDIN_FILENO)) {}

TerminalDialogs::TerminalDialogs(std::istream& in, std::ostream& err, bool interactive)
    : in_(in), err_(err), interactive_(interactive) {}

void TerminalDialogs::showMessage(const std::string& text) {
  // std::endl flushes, so each message reaches a log as soon as it is written.
  err_ << text << std::endl;
}

bool TerminalDialogs::askYesNo(const std::string& question) {
  if (!interactive_) {
    // Printing the decision keeps the question and its No together on one line of a
    // non-interactive log.
    err_ << question << " [y/N] No (standard input is not a terminal)" << std::endl;
    return false;
  }
  for (;;) {
    err_ << question << " [y/N] " << std::flush;
    std::string line;
    // End of input or a read error ends the loop with No, and the No is echoed so that the
    // prompt's line is finished.
    if (!std::getline(in_, line)) {
      err_ << "No" << std::endl;
      return false;
    }
    // Surrounding blanks and letter case do not matter, so " y " and "Yes" both count. An empty
    // line takes the default No, and any other answer asks again.
    const std::string answer = toUpper(trim(line));
    if (answer == "Y" || answer == "YES") {
      return true;
    }
    if (answer.empty() || answer == "N" || answer == "NO") {
      return false;
    }
  }
}

std::optional<std::filesystem::path> TerminalDialogs::nothingChosen(const std::string& title) {
  // An empty title is shown as "File dialog".
  err_ << (title.empty() ? std::string("File dialog") : title)
       << ": nothing chosen (no file dialog without a display)" << std::endl;
  return std::nullopt;
}

std::optional<std::filesystem::path> TerminalDialogs::chooseOpenFile(
    const OpenFileRequest& request) {
  return nothingChosen(request.title);
}

std::optional<std::filesystem::path> TerminalDialogs::chooseFolder(const FolderRequest& request) {
  return nothingChosen(request.title);
}

std::optional<std::filesystem::path> TerminalDialogs::chooseSaveFile(
    const SaveFileRequest& request) {
  return nothingChosen(request.title);
}

}  // namespace vt
