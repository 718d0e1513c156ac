#pragma once

#include <iosfwd>

#include "platform/Dialogs.h"

namespace vt {

// The dialogs of a run without a display (a scheduled --cmd job). Messages go to the error
// stream. A question is asked on the terminal when there is one to answer on; otherwise it is
// answered No, and that answer is printed, so a log shows what was decided. No file can be
// chosen: the file dialogs print that nothing was chosen and return nothing.
class TerminalDialogs : public Dialogs {
 public:
  // Standard input and standard error; interactive when standard input is a terminal.
  TerminalDialogs();
  TerminalDialogs(std::istream& in, std::ostream& err, bool interactive);

  void showMessage(const std::string& text) override;
  bool askYesNo(const std::string& question) override;
  std::optional<std::filesystem::path> chooseOpenFile(const OpenFileRequest& request) override;
  std::optional<std::filesystem::path> chooseFolder(const FolderRequest& request) override;
  std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest& request) override;

 private:
  std::optional<std::filesystem::path> nothingChosen(const std::string& title);

  std::istream& in_;
  std::ostream& err_;
  bool interactive_;
};

}  // namespace vt
