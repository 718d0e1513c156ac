/*
 * Shows Qt dialogs. Each call builds a local QMessageBox or QFileDialog under the stored parent,
 * runs it modally with exec(), and turns the outcome into a bool or an optional path. The three
 * file dialogs share chosenPath, which maps a cancel or an empty selection to nothing.
 */
#include "platform/QtDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vt {

namespace {

QString toQt(const std::string& text) {
  return QString::fromStdString(text);
}

// With no start folder an empty QString is passed, so the dialog is given no folder.
QString folderText(const std::optional<std::filesystem::path>& folder) {
  return folder ? QString::fromStdString(folder->string()) : QString();
}

std::optional<std::filesystem::path> chosenPath(QFileDialog& dialog) {
  // Only the first selection is returned; every file mode set below picks a single file or folder.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

}  // namespace

void QtDialogs::showMessage(const std::string& text) {
  // parent_.data() is null once the parent widget has been destroyed, and the box is then shown
  // without a parent.
  QMessageBox box(QMessageBox::NoIcon, QString(), toQt(text), QMessageBox::Ok, parent_.data());
  box.exec();
}

bool QtDialogs::askYesNo(const std::string& question) {
  QMessageBox box(QMessageBox::Question, QString(), toQt(question),
                  QMessageBox::Yes | QMessageBox::No, parent_.data());
  // Yes is the default button, so pressing Enter answers Yes.
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::filesystem::path> QtDialogs::chooseOpenFile(const OpenFileRequest& request) {
  QFileDialog dialog(parent_.data(), toQt(request.title), folderText(request.startFolder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // ExistingFile accepts only a file that already exists.
  dialog.setFileMode(QFileDialog::ExistingFile);
  // An empty suggested name leaves the dialog's selection as it is.
  if (!request.suggestedName.empty()) {
    dialog.selectFile(toQt(request.suggestedName));
  }
  return chosenPath(dialog);
}

std::optional<std::filesystem::path> QtDialogs::chooseFolder(const FolderRequest& request) {
  QFileDialog dialog(parent_.data(), toQt(request.title), folderText(request.startFolder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  // ShowDirsOnly hides files, so only folders are offered.
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The Accept button keeps Qt's caption unless the request names one.
  if (!request.actionCaption.empty()) {
    dialog.setLabelText(QFileDialog::Accept, toQt(request.actionCaption));
  }
  return chosenPath(dialog);
}

std::optional<std::filesystem::path> QtDialogs::chooseSaveFile(const SaveFileRequest& request) {
  QFileDialog dialog(parent_.data(), toQt(request.title), folderText(request.startFolder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The prompt replaces the label of the file-name field.
  if (!request.prompt.empty()) {
    dialog.setLabelText(QFileDialog::FileName, toQt(request.prompt));
  }
  if (!request.suggestedName.empty()) {
    dialog.selectFile(toQt(request.suggestedName));
  }
  return chosenPath(dialog);
}

}  // namespace vt
