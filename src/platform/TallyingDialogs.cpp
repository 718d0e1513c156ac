/*
 * Forwards every dialog to the wrapped dialogs and raises failures_ for each message and each No
 * answer.
 */
#include "platform/TallyingDialogs.h"

#include "platform/Errors.h"

namespace vt {

TallyingDialogs::TallyingDialogs(std::shared_ptr<Dialogs> inner)
    : inner_(require(std::move(inner), "Tallying dialogs need dialogs to show")) {}

void TallyingDialogs::showMessage(const std::string& text) {
  ++failures_;
  inner_->showMessage(text);
}

bool TallyingDialogs::askYesNo(const std::string& question) {
  const bool yes = inner_->askYesNo(question);
  // The count is raised after the wrapped dialog answers, and the answer is passed back unchanged.
  if (!yes) {
    ++failures_;
  }
  return yes;
}

std::optional<std::filesystem::path> TallyingDialogs::chooseOpenFile(
    const OpenFileRequest& request) {
  // File dialogs are never counted, not even a cancelled one.
  return inner_->chooseOpenFile(request);
}

std::optional<std::filesystem::path> TallyingDialogs::chooseFolder(const FolderRequest& request) {
  return inner_->chooseFolder(request);
}

std::optional<std::filesystem::path> TallyingDialogs::chooseSaveFile(
    const SaveFileRequest& request) {
  return inner_->chooseSaveFile(request);
}

}  // namespace vt
