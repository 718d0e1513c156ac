// Export to DB: the run, the titles phase and the progress operations that every phase uses.
#include <QProgressBar>
#include <filesystem>
#include <system_error>

#include "app/Window1.h"
#include "export/ExportPhase.h"
#include "export/StoreQueries.h"
#include "export/WindowSurface.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "records/modMain.h"

namespace {

struct TitlesPhase {
  const bool& flag;
  const char* announcement;
  const char* mediaType;
};

// In the order in which a run exports them.
const TitlesPhase kTitlesPhases[] = {
    {modMain::blExportMovies, "Status: Processing Movies...", "Movie"},
    {modMain::blExportBooks, "Status: Processing Books...", "Book"},
    {modMain::blExportAlbums, "Status: Processing Music...", "Music"},
    {modMain::blExportGames, "Status: Processing VideoGames...", "VideoGame"},
    {modMain::blExportSoftware, "Status: Processing Software...", "Software"},
    {modMain::blExportGadgets, "Status: Processing Gadgets...", "Gadget"},
    {modMain::blExportToys, "Status: Processing Toys...", "Toy"},
    {modMain::blExportTools, "Status: Processing Tools...", "Tool"},
};

bool requiredSettingsPresent() {
  return !modMain::mysqlDBName.empty() && !modMain::mysqlHostName.empty() &&
         !modMain::mysqlTable.empty() && !modMain::mysqlUser.empty();
}

bool libraryFileExists() {
  std::error_code error;
  return modMain::deliciousLibraryFile &&
         std::filesystem::exists(*modMain::deliciousLibraryFile, error);
}

void announce(Window1& window, const std::string& text) {
  vt::setStatus(window, text);
  vt::processPendingEvents();
}

// A run left by an error commits nothing: what the phase had written is rolled back at once, so
// no later commit on the same connection can make it stick.
void rollBackOpenWork() {
  if (modMain::deliciouslibraryDB && modMain::deliciouslibraryDB->isConnected()) {
    modMain::deliciouslibraryDB->Execute("ROLLBACK");
  }
}

}  // namespace

void Window1::DoExport() {
  if (!vt::RunGuard::canStart(*this)) {
    return;
  }
  vt::RunGuard guard(*this);

  if (!requiredSettingsPresent()) {
    dialogs().showMessage("Required MySQL options are missing!");
    return;
  }
  if (!libraryFileExists()) {
    dialogs().showMessage("The specified Delicious Library file does not exist! ");
    return;
  }

  modMain::deliciouslibraryDB = std::make_shared<vt::MySqlConnection>();
  try {
    if (!ConnectToDB()) {
      return;
    }
    modMain::blExportLoans = vt::isChecked(*this, "cbLoans");
    modMain::blExportShelves = vt::isChecked(*this, "cbShelves");

    if (guard.stopRequested()) {
      return;
    }
    if (modMain::blExportLoans) {
      announce(*this, "Status: Processing borrowers and loans...");
      LoadLoans();
    }
    totalItems = 0;
    if (guard.stopRequested()) {
      return;
    }
    if (modMain::blExportShelves) {
      announce(*this, "Status: Processing shelves...");
      LoadShelves();
    }
    totalItems = 0;
    for (const TitlesPhase& phase : kTitlesPhases) {
      if (guard.stopRequested()) {
        return;
      }
      if (phase.flag) {
        announce(*this, phase.announcement);
        LoadMedia(phase.mediaType);
      }
    }
  } catch (...) {
    rollBackOpenWork();
    throw;
  }
  if (guard.stopRequested()) {
    return;
  }
  vt::setStatus(*this, totalItems > 0
                           ? "Status: Done. " + std::to_string(totalItems) + " processed."
                           : std::string("Status: Done."));
}

void Window1::LoadMedia(const std::string&) {}

bool Window1::CheckDLConnected() {
  try {
    const bool opened = modMain::connectToDLDB();
    modMain::libraryHasBeenLoaded = true;
    return opened;
  } catch (...) {
    // Whatever goes wrong while opening, the store counts as not opened.
    modMain::libraryHasBeenLoaded = false;
    return false;
  }
}

void Window1::ShowProgress(std::int32_t current, std::int32_t total) {
  const double percent = static_cast<double>(current) / static_cast<double>(total) * 100.0;
  control<QProgressBar>("pBar").setValue(vt::toInt32(percent));
}

void Window1::ResetProgess() {
  control<QProgressBar>("pBar").setValue(0);
}
