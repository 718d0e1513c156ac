#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/QueryResult.h"

namespace vt {

class ExportSurface;
class LostCovers;

// The rows of a phase that go to MySQL in batches. Rows are read from the store into the
// staged batch; a full batch is sent, and while the server stores it the rows of the batch before
// are reported and the next batch is read. Rows are reported one by one, in their order, once
// their save is known, as if each had been saved on its own; so the rows stored are the rows the
// window shows.
class RowBatch {
 public:
  virtual ~RowBatch() = default;

  // Whether the row may be read now. False when it must wait until every row before it is
  // stored and reported (it needs their keys, or the server must see them, or it would make
  // the batch too large): the loop drains the batches first.
  virtual bool accepts(const QueryResult& row) = 0;
  // Takes what the row's save needs from the current row of the store.
  virtual void stage(const QueryResult& row) = 0;
  virtual bool full() const = 0;
  // Moves the batches on: the batch on its way gets its answer and becomes the one to report,
  // and the staged rows go to the server (or wait, when the rows to report need the
  // connection for saves of their own).
  virtual void send() = 0;
  // The rows to report now.
  virtual std::size_t sent() const = 0;
  // The phase's work on row i of the rows to report: the question when its save failed, and its
  // list row. False leaves the loop (the user answered No).
  virtual bool report(std::size_t i) = 0;
  // The run ends after the first `count` rows to report: every row after them must not stay
  // stored, also of a batch on its way.
  virtual void keepFirst(std::size_t count) = 0;
  // Forgets the rows to report, once they are reported.
  virtual void reported() = 0;
  // Whether any row is staged, on its way or waits to be reported.
  virtual bool pending() const = 0;
  // Reads the answer of a statement still on its way, so the connection can take the next
  // (the phase's rollback when an error leaves the loop). Raises nothing.
  virtual void settle() noexcept = 0;
};

// One export phase over the rows of one store query: borrowers and loans, shelves, or the titles
// of one media type, into MySQL or into the script. Every phase follows the same loop
// (runExportPhase); this says how a phase differs.
struct ExportPhase {
  const char* query = nullptr;          // a statement of vt::store
  std::vector<std::string> parameters;  // bound to its "?"
  std::string rowText;                  // the row status, before the row number
  std::string closingStatus;
  // Every phase of Export to DB and the script's titles phases start with an empty list.
  bool clearsList = true;
  // The phase's rows go into MySQL as one transaction, committed before the closing status;
  // this names them in the message of a failed commit ("shelves", "Movie titles"). Nothing for
  // the script's phases.
  std::optional<std::string> storedAs;
  // Before each row's progress (the titles phases count their rows here).
  std::function<void()> beforeRow;
  // The phase's work on the current row. False leaves the loop at once: the row gets no row
  // status, and the phase goes on with its end (the user answered No after a failed save).
  std::function<bool(QueryResult& row)> work;
  // Or, for a phase whose rows go to MySQL in batches, the batch that does the work.
  RowBatch* batch = nullptr;
  // After the last row, before the commit and the closing status.
  std::function<void()> finish;
  // The covers the phase could not write, told at its end.
  const LostCovers* lostCovers = nullptr;
};

// The phase loop: reset the progress bar, clear the list, open the library store afresh, run the
// query, and for each row show progress, do the work, show the row status and let pending events
// run; then finish, commit, tell what the phase could not store as asked (server warnings, covers
// not written: one message each) and show the closing status. A store that cannot be opened
// ends the run (store::notOpened); a query without rows ends the phase quietly (no finish, no
// closing status). When the window is closed during the run, the loop ends after the current row,
// as a No answer would. A failed commit raises PhaseNotStoredError, and so does a statement after
// which the server holds the phase's transaction no more (it rolled the phase back: a deadlock,
// say), before anything else is sent or asked; any error that leaves the phase rolls its rows
// back.
void runExportPhase(ExportSurface& surface, const ExportPhase& phase);

// The phases that both runs read from the store, as far as they agree: the query, the row
// status and the closing status. Each run adds its work and what else differs.
ExportPhase borrowersPhase();
ExportPhase shelvesPhase(std::string closingStatus);
// The titles of one media type: each row counts in the run's totalItems.
ExportPhase titlesPhase(ExportSurface& surface, const std::string& mediaType, std::string rowText);

// Starts a phase of a run: false, without starting it, when the run is to end (the window was
// closed during it); otherwise true, after showing the phase's announcement, letting pending
// events run and running the phase, when the phase is wanted.
bool startPhase(ExportSurface& surface, bool wanted, const std::string& announcement,
                const std::function<void()>& phase);

// Opens a new connection to the library store (modMain::connectToDLDB); an error while opening
// counts as not opened.
bool CheckDLConnected();
// The progress bar at current / total of the way.
void ShowProgress(ExportSurface& surface, std::int32_t current, std::int32_t total);
void ResetProgess(ExportSurface& surface);

// The question after a failed save of a title, shelf or borrower; true to go on.
bool askToContinueAfterFailedSave(ExportSurface& surface, const std::string& errorMessage);

}  // namespace vt
