#pragma once

#include <string>

namespace vt {

class ExportSurface;

// The connection step of Export to DB and the MySQL schema: connects modMain's MySQL connection
// with the settings and, with the user's consent, creates a missing database (with all five
// tables) or titles table, or upgrades a titles table of the older layout, and then creates
// whichever side table is missing. Each step reports its failure in a message and returns false.
class ConnectionStep {
 public:
  explicit ConnectionStep(ExportSurface& surface);

  // True when the export may go on.
  bool ConnectToDB();
  // Whether the connected database has the table, by its exact name.
  bool TableExists(const std::string& name);
  bool CreateDatabase();
  bool CreateTable(const std::string& name);
  bool UpgradeDB();
  bool CreateShelvesTable();
  bool CreateShelfTitlesTable();
  bool CreateLoansTable();
  bool CreateBorrowersTable();

 private:
  // Creates whichever of the four side tables is missing, each reporting its own failure.
  void createMissingSideTables();

  ExportSurface& surface_;
};

}  // namespace vt
