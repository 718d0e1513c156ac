#pragma once

#include <memory>

#include "platform/Dialogs.h"

namespace vt {

// Dialogs that pass everything on to the dialogs they wrap and count what told the user of a
// failure: every message (a run shows one only when something went wrong), every question
// answered No, and the failures a caller notes itself. A command-line run reads the count for
// its exit status.
class TallyingDialogs final : public Dialogs {
 public:
  explicit TallyingDialogs(std::shared_ptr<Dialogs> inner);

  int failures() const { return failures_; }
  // A failure the user was told of without a message or a No: a save that failed and that the
  // user chose to go past.
  void noteFailure() { ++failures_; }

  void showMessage(const std::string& text) override;
  bool askYesNo(const std::string& question) override;
  std::optional<std::filesystem::path> chooseOpenFile(const OpenFileRequest& request) override;
  std::optional<std::filesystem::path> chooseFolder(const FolderRequest& request) override;
  std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest& request) override;

 private:
  std::shared_ptr<Dialogs> inner_;
  int failures_ = 0;
};

}  // namespace vt
