#pragma once

#include <functional>
#include <stdexcept>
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
  // Ends the phase's rows, before the closing status: the direct export commits here. An error
  // it raises leaves the phase without its closing status.
  std::function<void()> finish;
};

// The phase loop: reset the progress bar, clear the list, open the library store afresh, run the
// query, and for each row show progress, do the work, show the row status and let pending events
// run; then finish and show the closing status. A store that cannot be opened is reported and
// ends the phase; a query without rows ends it quietly (no finish, no closing status). When the
// window is closed during the run, the loop ends after the current row, as a No answer would.
void runExportPhase(Window1& window, const ExportPhase& phase);

// A phase of Export to DB whose commit failed (the connection dropped, or the server closed it
// while a question waited for its answer): the server kept none of the phase's rows, and the run
// ends. Its text is the message that tells the user so.
class PhaseNotStoredError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The end of a phase of Export to DB: commits its rows on the MySQL connection. A failed commit
// raises PhaseNotStoredError saying that the rows (what: "shelves", "Movie titles", ...) were not
// stored, with the server's error.
void commitPhase(const std::string& what);

// The question after a failed save of a title, shelf or borrower; true to go on.
bool askToContinueAfterFailedSave(Window1& window, const std::string& errorMessage);

}  // namespace vt
