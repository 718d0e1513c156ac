#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Dialogs.h"

namespace vt {

// The dialogs of a windowed run: Qt's message boxes and file dialogs, modal to the given parent
// (the main window) when there is one.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}

  void setParent(QWidget* parent) { parent_ = parent; }

  void showMessage(const std::string& text) override;
  bool askYesNo(const std::string& question) override;
  std::optional<std::filesystem::path> chooseOpenFile(const OpenFileRequest& request) override;
  std::optional<std::filesystem::path> chooseFolder(const FolderRequest& request) override;
  std::optional<std::filesystem::path> chooseSaveFile(const SaveFileRequest& request) override;

 private:
  QPointer<QWidget> parent_;  // may go before the dialogs do
};

}  // namespace vt
