#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vt {

// The modal dialogs through which the program tells and asks the user. Three implementations:
// Qt's dialogs for a windowed run, the terminal for a run without a display, and a scripted one
// that tests preset and read back.
class Dialogs {
 public:
  struct OpenFileRequest {
    std::string title;
    std::string suggestedName;
    std::optional<std::filesystem::path> startFolder;
  };
  struct FolderRequest {
    std::string title;
    std::string actionCaption;
    std::optional<std::filesystem::path> startFolder;
  };
  struct SaveFileRequest {
    std::string prompt;
    std::string title;
    std::string suggestedName;
    std::optional<std::filesystem::path> startFolder;
  };

  virtual ~Dialogs() = default;

  // A message box with one OK button; returns when it is closed.
  virtual void showMessage(const std::string& text) = 0;
  // A question with the buttons Yes and No and a question icon; true for Yes.
  virtual bool askYesNo(const std::string& question) = 0;
  // The chosen file or folder, or nothing when the user cancels.
  virtual std::optional<std::filesystem::path> chooseOpenFile(const OpenFileRequest& request) = 0;
  virtual std::optional<std::filesystem::path> chooseFolder(const FolderRequest& request) = 0;
  virtual std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest& request) = 0;
};

}  // namespace vt
