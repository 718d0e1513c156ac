#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace vt {

// Dialogs for tests: each text shown is recorded in order, and each question or file dialog
// takes the next prepared answer. A question without a prepared answer is answered No and a
// file dialog without one is cancelled; both are counted in unanswered().
class ScriptedDialogs : public Dialogs {
 public:
  // What was shown, in order: "message: <text>" or "question: <text>".
  std::vector<std::string> shown;
  std::vector<std::string> messages;
  std::vector<std::string> questions;

  // Prepared answers, taken from the front.
  std::deque<bool> answers;
  // Runs while a question is open, before its answer is taken: what happens in the world while
  // the user reads it (a server that closes the connection meanwhile).
  std::function<void(const std::string& question)> whileAsking;
  std::deque<std::optional<std::filesystem::path>> files;

  // The requests the file dialogs were given, in order.
  std::vector<OpenFileRequest> openFileRequests;
  std::vector<FolderRequest> folderRequests;
  std::vector<SaveFileRequest> saveFileRequests;

  int unanswered() const { return unanswered_; }

  void showMessage(const std::string& text) override;
  bool askYesNo(const std::string& question) override;
  std::optional<std::filesystem::path> chooseOpenFile(const OpenFileRequest& request) override;
  std::optional<std::filesystem::path> chooseFolder(const FolderRequest& request) override;
  std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest& request) override;

 private:
  std::optional<std::filesystem::path> nextFile();

  int unanswered_ = 0;
};

}  // namespace vt
