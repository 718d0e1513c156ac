/*
 * A test double for Dialogs. Each call records what it was given in the public vectors, then takes
 * its answer from the front of a queue. Questions draw from answers, while all three file dialogs
 * draw from the single files queue in call order.
 */
#include "platform/ScriptedDialogs.h"

namespace vt {

void ScriptedDialogs::showMessage(const std::string& text) {
  shown.push_back("message: " + text);
  messages.push_back(text);
}

bool ScriptedDialogs::askYesNo(const std::string& question) {
  shown.push_back("question: " + question);
  questions.push_back(question);
  // The hook runs before the answer is taken, so it can still push answers or change what the
  // caller will find.
  if (whileAsking) {
    whileAsking(question);
  }
  if (answers.empty()) {
    ++unanswered_;
    return false;
  }
  bool answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::filesystem::path> ScriptedDialogs::nextFile() {
  // Only an empty queue counts as unanswered; a queued nullopt is a prepared cancel and is not
  // counted.
  if (files.empty()) {
    ++unanswered_;
    return std::nullopt;
  }
  auto file = files.front();
  files.pop_front();
  return file;
}

std::optional<std::filesystem::path> ScriptedDialogs::chooseOpenFile(
    const OpenFileRequest& request) {
  openFileRequests.push_back(request);
  return nextFile();
}

std::optional<std::filesystem::path> ScriptedDialogs::chooseFolder(const FolderRequest& request) {
  folderRequests.push_back(request);
  return nextFile();
}

std::optional<std::filesystem::path> ScriptedDialogs::chooseSaveFile(
    const SaveFileRequest& request) {
  saveFileRequests.push_back(request);
  return nextFile();
}

}  // namespace vt
