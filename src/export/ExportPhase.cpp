/*
 * Runs one export phase on Window1. It checks the library connection and selects the phase's rows
 * from the store. For each row it counts progress, calls the phase's work and lets pending events
 * run, then calls finish and shows the closing status. commitPhase commits on modMain's MySQL
 * connection and turns a failed commit into PhaseNotStoredError.
 */
#include "export/ExportPhase.h"

#include "app/Window1.h"
#include "export/StoreQueries.h"
#include "export/WindowSurface.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "records/modMain.h"

namespace vt {

void runExportPhase(Window1& window, const ExportPhase& phase) {
  window.ResetProgess();
  clearList(window);
  if (!window.CheckDLConnected()) {
    window.dialogs().showMessage("Error connecting to library database!");
    return;
  }
  auto rows = store::select(phase.query, phase.parameters);
  const std::int32_t total = toInt32(static_cast<double>(rows->rowCount()));
  // An empty result returns here, so finish and the closing status are both skipped.
  if (total <= 0) {
    return;
  }
  std::int32_t counter = 0;
  while (!rows->atEnd()) {
    if (phase.beforeRow) {
      phase.beforeRow();
    }
    ++counter;
    window.ShowProgress(counter, total);
    // A false answer skips the row status and the close check, but still reaches finish below.
    if (!phase.work(*rows)) {
      break;
    }
    setStatus(window, phase.rowText + std::to_string(counter + 1));
    processPendingEvents();
    if (window.closeRequestedDuringRun()) {
      break;
    }
    rows->moveNext();
  }
  if (phase.finish) {
    phase.finish();
  }
  setStatus(window, phase.closingStatus);
}

void commitPhase(const std::string& what) {
  MySqlConnection& db = modMain::mysql();
  if (!db.Commit()) {
    throw PhaseNotStoredError("The " + what + " were not stored: " + db.errorMessage());
  }
}

bool askToContinueAfterFailedSave(Window1& window, const std::string& errorMessage) {
  window.noteFailedSave();
  return window.dialogs().askYesNo("There was an error saving the item. " + errorMessage +
                                   " Do you want to continue?");
}

}  // namespace vt
