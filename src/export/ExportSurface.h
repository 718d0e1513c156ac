#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace vt {

class Dialogs;

// The window an export runs in, as the export engine sees it: where it reports (the status
// caption, the progress bar, the list of items handled, dialogs, a beep), the two check boxes
// that Export to DB reads again once connected, the run state, and whether a run is in progress
// or should end. The main window implements it; tests implement it without a window.
class ExportSurface {
 public:
  virtual ~ExportSurface() = default;

  // ---- run state ----
  std::int32_t totalItems = 0;                      // titles handled in the current run
  std::string scriptsql;                            // the script statement last written
  std::optional<std::filesystem::path> exportfile;  // the script file chosen in the dialog
  std::unique_ptr<std::ostream> exportText;         // open on exportfile during a script run

  // ---- reporting ----
  virtual void setStatusCaption(const std::string& text) = 0;
  virtual void setProgressValue(std::int32_t percent) = 0;  // 0 to 100
  // The status line and progress bar as they stand before any run: a run ended by an error
  // leaves no phase's status behind.
  virtual void showReady() = 0;
  virtual void clearListRows() = 0;
  virtual void addListRow(const std::string& text) = 0;
  // Lets the window repaint and take input during a run.
  virtual void processPendingEvents() = 0;
  virtual void beep() = 0;
  virtual Dialogs& dialogs() const = 0;
  // A save failed and the user was asked whether to go on: the run did not store everything,
  // whatever the answer.
  virtual void noteFailedSave() = 0;

  // ---- the check boxes that Export to DB reads again once connected ----
  virtual bool shelvesChecked() const = 0;
  virtual bool loansChecked() const = 0;

  // ---- one run at a time ----
  virtual bool runInProgress() const = 0;
  // The window was closed during the run: the run ends at the next row.
  virtual bool closeRequestedDuringRun() const = 0;
  virtual void runStarted() = 0;
  virtual void runEnded() = 0;
};

}  // namespace vt
