#pragma once

#include <optional>
#include <string>

#include "records/TitleKeys.h"

namespace vt {

class ExportSurface;

// Export to DB: the run that copies the library into MySQL, and its phases (borrowers with their
// loans, shelves with their entries, and the titles of each chosen media type). It reports to
// the surface it runs on; the settings come from modMain.
class DirectExport {
 public:
  explicit DirectExport(ExportSurface& surface);

  // The run: checks the settings, connects (ConnectionStep), takes the database's export lock
  // and runs the chosen phases, ending with "Status: Done." and the count of titles.
  void DoExport();
  // The titles phase of one media type ("Movie", "Book", ...).
  void LoadMedia(const std::string& mediaType);
  // The shelves phase: each shelf's row and its entries.
  void LoadShelves();
  // The borrowers-and-loans phase: each borrower's row and its loans.
  void LoadLoans();

 private:
  // The phases of a connected run; false when the window was closed during them.
  bool exportPhases();

  ExportSurface& surface_;
  // The titles table's keys, read once for all titles phases of a run into the same database and
  // table.
  std::optional<TitleKeys> titleKeys_;
};

}  // namespace vt
