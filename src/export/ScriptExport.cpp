// Make Script: the run that writes the library out as an SQL script file, and the script's
// schema section.
#include "export/ScriptExport.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "export/ExportSurface.h"
#include "export/PhaseLoop.h"
#include "export/RunGuard.h"
#include "export/ScriptFile.h"
#include "export/ScriptStatements.h"
#include "export/SettingsChecks.h"
#include "export/StoreQueries.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "records/ExportFlags.h"
#include "records/StoreConnection.h"
#include "records/modMain.h"

namespace {

bool isLibraryFile(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::equivalent(file, *modMain::deliciousLibraryFile, error);
}

constexpr const char* kNoScriptWritten = "No script was written.";

// The text followed by one more sentence.
std::string withSentence(std::string text, const char* sentence) {
  if (!text.empty() && text.back() != '.') {
    text += '.';
  }
  return text + " " + sentence;
}

// Throws an error of the same type again, its message saying that no script was written.
template <class Error>
[[noreturn]] void rethrowWithoutScript(const Error& error) {
  throw Error(withSentence(error.what(), kNoScriptWritten));
}

// Runs a step of the run. An error still ends the run; its message also says that no script
// was written.
template <class Step>
void endingWithoutScript(Step step) {
  try {
    step();
  } catch (const vt::StoreReadError& error) {
    rethrowWithoutScript(error);
  } catch (const vt::StoreError& error) {
    rethrowWithoutScript(error);
  } catch (const vt::UnusableFileNameError& error) {
    rethrowWithoutScript(error);
  } catch (const vt::AbsentObjectError& error) {
    rethrowWithoutScript(error);
  } catch (const std::exception& error) {
    rethrowWithoutScript(std::runtime_error(error.what()));
  }
}

}  // namespace

namespace vt {

ScriptExport::ScriptExport(ExportSurface& surface) : surface_(surface) {}

void ScriptExport::DoMakeScript() {
  const std::optional<RunGuard> run = RunGuard::start(surface_);
  if (!run) {
    return;
  }
  Dialogs& dialogs = surface_.dialogs();
  std::optional<std::filesystem::path>& exportfile = surface_.exportfile;

  surface_.totalItems = 0;
  if (!settingsUsable(dialogs, RequiredSettings::DatabaseAndTable) || !namesFitAScript(dialogs)) {
    return;
  }
  // Before a script file is chosen: a damaged page can hide rows without an error, and a store
  // that cannot be opened gives no script at all.
  endingWithoutScript([] { store::checkLibraryStore(); });

  exportfile = dialogs.chooseSaveFile({.prompt = "Save Script As",
                                       .title = "Vellumtide",
                                       .suggestedName = "Vellumtide.sql",
                                       .startFolder = std::nullopt});
  if (!exportfile) {
    return;
  }
  // Creating the script replaces the chosen file; the store being read must not be that file.
  if (isLibraryFile(*exportfile)) {
    dialogs.showMessage("Could not create the script file " + exportfile->string() +
                        ": it is the library file being exported");
    return;
  }
  ScriptFile script(surface_, *exportfile);
  if (!script.opened()) {
    dialogs.showMessage("Could not create the script file " + exportfile->string() + ": " +
                        script.opened().reason());
    return;
  }

  // The partial script of a run that an error ends goes with `script`.
  endingWithoutScript([this] { writeSections(); });

  // A run that the window's closing ended leaves no script.
  if (run->stopRequested()) {
    return;
  }
  // A script whose lines did not all reach the disk is no success.
  const WriteOutcome written = script.putInPlace();
  if (!written) {
    surface_.showReady();
    dialogs.showMessage(withSentence(
        "Could not write the script file " + exportfile->string() + ": " + written.reason(),
        kNoScriptWritten));
    return;
  }
  surface_.beep();
  surface_.setStatusCaption("Status: Done. " + std::to_string(surface_.totalItems) + " processed.");
}

void ScriptExport::writeSections() {
  CreateDBScript();

  // A close asked for during a section ends the run.
  if (startPhase(surface_, modMain::blExportShelves, "Status: Processing shelves...",
                 [this] { ScriptShelves(); }) &&
      startPhase(surface_, modMain::blExportLoans, "Status: Processing borrowers and loans...",
                 [this] { ScriptLoans(); })) {
    for (const MediaType& media : kScriptTitlesSections) {
      if (!startPhase(surface_, media.flag.value, media.announcement,
                      [this, &media] { ScriptMedia(media.name); })) {
        break;
      }
    }
  }
}

void ScriptExport::CreateDBScript() {
  for (std::string& line : script::schemaLines(modMain::mysqlDBName, modMain::mysqlTable)) {
    writeScriptLine(surface_, std::move(line));
  }
}

}  // namespace vt
