// Export to DB: the run, the titles phase and the progress operations that every phase uses.
#include <QProgressBar>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/Window1.h"
#include "export/ExportLock.h"
#include "export/ExportPhase.h"
#include "export/SettingsChecks.h"
#include "export/StoreQueries.h"
#include "export/TitleFromStore.h"
#include "export/WindowSurface.h"
#include "platform/Dialogs.h"
#include "platform/TallyingDialogs.h"
#include "platform/Text.h"
#include "records/MediaItem.h"
#include "records/TitleKeys.h"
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

void announce(Window1& window, const std::string& text) {
  vt::setStatus(window, text);
  vt::processPendingEvents();
}

// The title's row, as LoadByUUID finds it. Where the index of the table's keys knows the row,
// only its key is taken: the phase then sets every column that the save writes, and the
// columns it never writes stay in the table untouched, so reading the row would change nothing.
void findRow(MediaItem& item, const vt::TitleKeys& keys) {
  const vt::TitleKeys::Lookup found = keys.find(item.uuid);
  switch (found.answer) {
    case vt::TitleKeys::Answer::Absent:
      return;
    case vt::TitleKeys::Answer::Known:
      item.ID = found.id;
      return;
    case vt::TitleKeys::Answer::AskServer:
      item.LoadByUUID(item.uuid);
      return;
  }
}

// A run left by an error commits nothing: what the phase had written is rolled back at once, so
// no later commit on the same connection can make it stick.
void rollBackOpenWork() {
  if (modMain::deliciouslibraryDB && modMain::deliciouslibraryDB->isConnected()) {
    modMain::deliciouslibraryDB->Execute("ROLLBACK");
  }
}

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

void Window1::DoExport() {
  if (!vt::RunGuard::canStart(*this)) {
    return;
  }
  vt::RunGuard guard(*this);
  const int failuresBefore = dialogs_->failures();
  lastExportSucceeded_ = false;  // stays so when an error leaves the run
  exportRun(guard);
  lastExportSucceeded_ = dialogs_->failures() == failuresBefore;
}

void Window1::exportRun(vt::RunGuard& guard) {
  if (!requiredSettingsPresent()) {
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

  modMain::deliciouslibraryDB = std::make_shared<vt::MySqlConnection>();
  // Held from the connection step to the end of the run; released after any rollback.
  std::optional<vt::ExportLock> lock;
  try {
    if (!ConnectToDB()) {
      return;
    }
    lock.emplace(modMain::deliciouslibraryDB, modMain::mysqlDBName);
    if (lock->outcome() != vt::ExportLock::Outcome::Taken) {
      dialogs().showMessage(lockRefusal(*lock));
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
  } catch (const vt::PhaseNotStoredError& notStored) {
    rollBackOpenWork();
    lock.reset();
    dialogs().showMessage(notStored.what());
    return;
  } catch (...) {
    rollBackOpenWork();
    throw;
  }
  lock.reset();
  if (guard.stopRequested()) {
    return;
  }
  vt::setStatus(*this, totalItems > 0
                           ? "Status: Done. " + std::to_string(totalItems) + " processed."
                           : std::string("Status: Done."));
}

void Window1::LoadMedia(const std::string& mediaType) {
  vt::ExportPhase phase;
  phase.query = vt::store::kTitlesOfType;
  phase.parameters = {mediaType};
  phase.rowText = "Status: Processing " + mediaType + "... ";
  phase.closingStatus = "Status: " + mediaType + " processing complete!";
  phase.beforeRow = [this] { ++totalItems; };
  phase.finish = [&mediaType] { vt::commitPhase(mediaType + " titles"); };
  // Read once the phase has rows; new rows join it as they are inserted.
  std::optional<vt::TitleKeys> keys;
  phase.work = [this, &mediaType, &keys](vt::QueryResult& row) {
    if (!keys) {
      keys = vt::TitleKeys::read(modMain::mysql(), modMain::mysqlTable);
    }
    MediaItem item;
    item.uuid = row.text("uuid");
    findRow(item, *keys);
    const bool isNew = item.ID == 0;
    vt::store::readTitle(item, row, mediaType, vt::titles::LineFeeds::ToCommas);
    const bool saved = item.Save();
    if (saved && isNew) {
      keys->remember(item.uuid, item.ID);
    }
    if (!saved) {
      if (!vt::askToContinueAfterFailedSave(*this, item.a_errormessage)) {
        return false;
      }
    } else if (modMain::blExportImages) {
      item.CopyImage();
    }
    vt::addListRow(*this, item.Title);
    return true;
  };
  vt::runExportPhase(*this, phase);
}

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
