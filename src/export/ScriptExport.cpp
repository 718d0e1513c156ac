// Make Script: the run that writes the library out as an SQL script file, and the script's
// schema section.
#include <QApplication>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/Window1.h"
#include "export/ScriptFile.h"
#include "export/ScriptStatements.h"
#include "export/SettingsChecks.h"
#include "export/StoreQueries.h"
#include "export/WindowSurface.h"
#include "platform/Dialogs.h"
#include "records/ExportFlags.h"
#include "records/modMain.h"

namespace {

bool isLibraryFile(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::equivalent(file, *modMain::deliciousLibraryFile, error);
}

}  // namespace

void Window1::DoMakeScript() {
  if (!vt::RunGuard::canStart(*this)) {
    return;
  }
  vt::RunGuard run(*this);

  totalItems = 0;
  if (modMain::mysqlDBName.empty() || modMain::mysqlTable.empty()) {
    dialogs().showMessage("Required MySQL options are missing!");
    return;
  }
  if (const auto unusable = vt::namesWithControlCharacters()) {
    dialogs().showMessage(*unusable);
    return;
  }
  if (!vt::store::libraryFileExists()) {
    dialogs().showMessage("The specified Delicious Library file does not exist! ");
    return;
  }

  exportfile = dialogs().chooseSaveFile({.prompt = "Save Script As",
                                         .title = "Vellumtide",
                                         .suggestedName = "Vellumtide.sql",
                                         .startFolder = std::nullopt});
  if (!exportfile) {
    return;
  }
  // Creating the script replaces the chosen file; the store being read must not be that file.
  if (isLibraryFile(*exportfile)) {
    dialogs().showMessage("Could not create the script file " + exportfile->string() +
                          ": it is the library file being exported");
    return;
  }
  vt::ScriptFile script(*this, *exportfile);
  if (script.openFailure()) {
    dialogs().showMessage("Could not create the script file " + exportfile->string() + ": " +
                          *script.openFailure());
    return;
  }

  CreateDBScript();

  // Each section starts with its caption; a close asked for during a section ends the run.
  const auto section = [&](const char* caption, auto&& write) {
    if (run.stopRequested()) {
      return;
    }
    vt::setStatus(*this, caption);
    vt::processPendingEvents();
    write();
  };
  if (modMain::blExportShelves) {
    section("Status: Processing shelves...", [this] { ScriptShelves(); });
  }
  if (modMain::blExportLoans) {
    section("Status: Processing borrowers and loans...", [this] { ScriptLoans(); });
  }
  for (const vt::MediaType& media : vt::kScriptTitlesSections) {
    if (media.flag.value) {
      section(media.announcement, [this, &media] { ScriptMedia(media.name); });
    }
  }

  // A script that did not reach its end, or whose lines did not all reach the disk, is no
  // success.
  const auto writeFailure = script.close();
  if (writeFailure) {
    dialogs().showMessage("Could not write the script file " + exportfile->string() + ": " +
                          *writeFailure);
    return;
  }
  if (run.stopRequested()) {
    return;
  }
  QApplication::beep();
  vt::setStatus(*this, "Status: Done. " + std::to_string(totalItems) + " processed.");
}

void Window1::CreateDBScript() {
  for (std::string& line : vt::script::schemaLines(modMain::mysqlDBName, modMain::mysqlTable)) {
    vt::writeScriptLine(*this, std::move(line));
  }
}
