#pragma once

#include <functional>
#include <string>
#include <vector>

#include "records/QueryResult.h"

class Window1;

namespace vt {

// One export phase over the rows of one store query: borrowers and loans, shelves, or the titles
// of one media type. Every phase follows the same loop (runExportPhase); this says how a phase
// differs.
struct ExportPhase {
  const char* query = nullptr;          // a statement of vt::store
  std::vector<std::string> parameters;  // bound to its "?"
  std::string rowText;                  // the row status, before the row number
  std::string closingStatus;
  // Before each row's progress (the titles phase counts its rows here).
  std::function<void()> beforeRow;
  // The phase's work on the current row. False leaves the loop at once: the row gets no row
  // status, and the phase goes on with its end (the user answered No after a failed save).
  std::function<bool(QueryResult& row)> work;
  // Ends the phase's rows, before the closing status: the direct export commits here.
  std::function<void()> finish;
};

// The phase loop: reset the progress bar, clear the list, open the library store afresh, run the
// query, and for each row show progress, do the work, show the row status and let pending events
// run; then finish and show the closing status. A store that cannot be opened is reported and
// ends the phase; a query without rows ends it quietly (no finish, no closing status). When the
// window is closed during the run, the loop ends after the current row, as a No answer would.
void runExportPhase(Window1& window, const ExportPhase& phase);

// The question after a failed save of a title, shelf or borrower; true to go on.
bool askToContinueAfterFailedSave(Window1& window, const std::string& errorMessage);

}  // namespace vt
