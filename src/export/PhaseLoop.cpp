#include "export/PhaseLoop.h"

#include "export/ExportSurface.h"
#include "export/PhaseShortfalls.h"
#include "export/PhaseTransaction.h"
#include "export/StoreQueries.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "records/MySqlConnection.h"
#include "records/modMain.h"

namespace vt {

namespace {

// The phase's rows, each with its count and progress, its work, its status and the window's
// events, until the rows end, the work says No or the window is closed during the run.
void runRows(ExportSurface& surface, const ExportPhase& phase, QueryResult& rows,
             std::int32_t total) {
  std::int32_t counter = 0;
  // One row's turn. False ends the loop: the work said No, or the window was closed.
  bool closed = false;
  const auto rowTurn = [&](const std::function<bool()>& work) {
    if (phase.beforeRow) {
      phase.beforeRow();
    }
    ++counter;
    ShowProgress(surface, counter, total);
    if (!work()) {
      return false;
    }
    surface.setStatusCaption(phase.rowText + std::to_string(counter + 1));
    surface.processPendingEvents();
    closed = surface.closeRequestedDuringRun();
    return !closed;
  };
  if (phase.batch == nullptr) {
    while (!rows.atEnd() && rowTurn([&] { return phase.work(rows); })) {
      rows.moveNext();
    }
    return;
  }
  RowBatch& batch = *phase.batch;
  // Settles before the transaction rolls back, should an error leave the loop.
  struct Settle {
    RowBatch& batch;
    ~Settle() { batch.settle(); }
  } settle{batch};
  const auto reportSent = [&] {
    for (std::size_t i = 0; i < batch.sent(); ++i) {
      if (!rowTurn([&] { return batch.report(i); })) {
        batch.keepFirst(closed ? i + 1 : i);
        return false;
      }
    }
    batch.reported();
    return true;
  };
  const auto flush = [&] {
    batch.send();
    return reportSent();
  };
  const auto drain = [&] {
    while (batch.pending()) {
      if (!flush()) {
        return false;
      }
    }
    return true;
  };
  while (!rows.atEnd()) {
    if (!batch.accepts(rows) && !drain()) {
      return;
    }
    batch.stage(rows);
    rows.moveNext();
    if (batch.full() && !flush()) {
      return;
    }
  }
  drain();
}

}  // namespace

void runExportPhase(ExportSurface& surface, const ExportPhase& phase) {
  ResetProgess(surface);
  if (phase.clearsList) {
    surface.clearListRows();
  }
  if (!CheckDLConnected()) {
    // The run opened the store before its first phase: it has gone or changed since, and what
    // the run would write without it is not the library.
    throw store::notOpened(modMain::deliciousSQLLiteDB ? modMain::deliciousSQLLiteDB->errorMessage()
                                                       : std::string());
  }
  auto rows = store::select(phase.query, phase.parameters);
  const std::int32_t total = toInt32(static_cast<double>(rows->rowCount()));
  if (total <= 0) {
    return;
  }
  std::optional<PhaseTransaction> transaction;
  if (phase.storedAs) {
    transaction.emplace(modMain::mysql(), *phase.storedAs);
    modMain::mysql().clearWarnings();
  }
  try {
    runRows(surface, phase, *rows, total);
    if (phase.finish) {
      phase.finish();
    }
    if (transaction) {
      transaction->commit();
    }
  } catch (const TransactionEndedError& ended) {
    if (!transaction) {
      throw;
    }
    // The server took the whole phase back with a failed statement: none of its rows is stored,
    // those shown included, and nothing is retried or asked in a transaction that is gone.
    throw transaction->notStored(ended.what());
  }
  if (transaction) {
    if (auto warned = serverWarningsMessage(modMain::mysql().warnings(), *phase.storedAs)) {
      surface.dialogs().showMessage(*warned);
    }
  }
  if (phase.lostCovers != nullptr) {
    if (auto lost = phase.lostCovers->message()) {
      surface.dialogs().showMessage(*lost);
    }
  }
  surface.setStatusCaption(phase.closingStatus);
}

ExportPhase borrowersPhase() {
  ExportPhase phase;
  phase.query = store::kBorrowers;
  phase.rowText = "Status: Processing borrowers and loans... ";
  phase.closingStatus = "Status: Borrower and loan processing complete!";
  return phase;
}

ExportPhase shelvesPhase(std::string closingStatus) {
  ExportPhase phase;
  phase.query = store::kShelves;
  phase.rowText = "Status: Processing shelves... ";
  phase.closingStatus = std::move(closingStatus);
  return phase;
}

ExportPhase titlesPhase(ExportSurface& surface, const std::string& mediaType, std::string rowText) {
  ExportPhase phase;
  phase.query = store::kTitlesOfType;
  phase.parameters = {mediaType};
  phase.rowText = std::move(rowText);
  phase.closingStatus = "Status: " + mediaType + " processing complete!";
  phase.beforeRow = [&surface] { ++surface.totalItems; };
  return phase;
}

bool startPhase(ExportSurface& surface, bool wanted, const std::string& announcement,
                const std::function<void()>& phase) {
  if (surface.closeRequestedDuringRun()) {
    return false;
  }
  if (wanted) {
    surface.setStatusCaption(announcement);
    surface.processPendingEvents();
    phase();
  }
  return true;
}

bool CheckDLConnected() {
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

void ShowProgress(ExportSurface& surface, std::int32_t current, std::int32_t total) {
  const double percent = static_cast<double>(current) / static_cast<double>(total) * 100.0;
  surface.setProgressValue(toInt32(percent));
}

void ResetProgess(ExportSurface& surface) {
  surface.setProgressValue(0);
}

bool askToContinueAfterFailedSave(ExportSurface& surface, const std::string& errorMessage) {
  surface.noteFailedSave();
  return surface.dialogs().askYesNo("There was an error saving the item. " + errorMessage +
                                    " Do you want to continue?");
}

}  // namespace vt
