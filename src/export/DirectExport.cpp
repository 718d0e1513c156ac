// Export to DB: the run and the titles phase of one media type.
#include "export/DirectExport.h"

#include "export/ConnectionStep.h"
#include "export/ExportLock.h"
#include "export/ExportSurface.h"
#include "export/PhaseLoop.h"
#include "export/PhaseTransaction.h"
#include "export/RunGuard.h"
#include "export/SettingsChecks.h"
#include "export/StoreQueries.h"
#include "export/TitleBatch.h"
#include "platform/Dialogs.h"
#include "records/ExportFlags.h"
#include "records/modMain.h"

namespace {

// Why the run cannot write into the database while another export may be writing there.
std::string lockRefusal(const vt::ExportLock& lock) {
  if (lock.outcome() == vt::ExportLock::Outcome::HeldElsewhere) {
    return "Another export into the database " + modMain::mysqlDBName +
           " is running. Try again when it has finished.";
  }
  return "Unable to make sure that no other export writes into the database " +
         modMain::mysqlDBName + ": " + lock.errorMessage();
}

}  // namespace

namespace vt {

DirectExport::DirectExport(ExportSurface& surface) : surface_(surface) {}

void DirectExport::DoExport() {
  const std::optional<RunGuard> run = RunGuard::start(surface_);
  if (!run) {
    return;
  }
  Dialogs& dialogs = surface_.dialogs();

  if (!settingsUsable(dialogs, RequiredSettings::AllMySqlOptions)) {
    return;
  }
  // A damaged page can hide rows without an error: the phases would replace loans and shelf
  // entries with nothing.
  store::checkLibraryStore();

  modMain::deliciouslibraryDB = std::make_shared<MySqlConnection>();
  if (!ConnectionStep(surface_).ConnectToDB()) {
    return;
  }
  std::optional<std::string> notStored;
  bool ranThrough = false;
  {
    // Held to the end of the phases; each phase has rolled back its rows before it goes.
    const ExportLock lock(modMain::deliciouslibraryDB, modMain::mysqlDBName);
    if (lock.outcome() != ExportLock::Outcome::Taken) {
      dialogs.showMessage(lockRefusal(lock));
      return;
    }
    modMain::blExportLoans = surface_.loansChecked();
    modMain::blExportShelves = surface_.shelvesChecked();
    try {
      ranThrough = exportPhases();
    } catch (const PhaseNotStoredError& error) {
      notStored = error.what();
    }
  }
  if (notStored) {
    surface_.showReady();
    dialogs.showMessage(*notStored);
    return;
  }
  if (!ranThrough) {
    return;
  }
  surface_.setStatusCaption(surface_.totalItems > 0
                                ? "Status: Done. " + std::to_string(surface_.totalItems) +
                                      " processed."
                                : std::string("Status: Done."));
}

bool DirectExport::exportPhases() {
  if (!startPhase(surface_, modMain::blExportLoans, "Status: Processing borrowers and loans...",
                  [this] { LoadLoans(); })) {
    return false;
  }
  surface_.totalItems = 0;
  if (!startPhase(surface_, modMain::blExportShelves, "Status: Processing shelves...",
                  [this] { LoadShelves(); })) {
    return false;
  }
  for (const MediaType& media : kExportToDbTitlesPhases) {
    if (!startPhase(surface_, media.flag.value, media.announcement,
                    [this, &media] { LoadMedia(media.name); })) {
      return false;
    }
  }
  return !surface_.closeRequestedDuringRun();
}

void DirectExport::LoadMedia(const std::string& mediaType) {
  ExportPhase phase = titlesPhase(surface_, mediaType, "Status: Processing " + mediaType + "... ");
  phase.storedAs = mediaType + " titles";
  TitleBatch batch(surface_, mediaType, titleKeys_);
  phase.batch = &batch;
  phase.lostCovers = &batch.lostCovers();
  runExportPhase(surface_, phase);
}

}  // namespace vt
