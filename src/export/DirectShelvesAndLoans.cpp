// The shelves phase and the borrowers-and-loans phase of Export to DB.
#include "export/DirectExport.h"
#include "export/ExportSurface.h"
#include "export/PhaseLoop.h"
#include "export/StoreQueries.h"
#include "records/borrower.h"
#include "records/loan.h"
#include "records/shelf.h"

namespace vt {

void DirectExport::LoadShelves() {
  // Reads exactly so, its first letter missing: scripts and users match the caption as it is.
  ExportPhase phase = shelvesPhase("Status: helf processing complete!");
  phase.storedAs = "shelves";
  phase.work = [this](QueryResult& row) {
    shelf item;
    item.uuid = row.text("uuid");
    item.LoadByUUID(item.uuid);
    item.ShelfName = row.text("name");
    surface_.addListRow(item.ShelfName);
    surface_.processPendingEvents();
    item.titles = store::titlesOfShelf(row.text("shelfpkid"));
    return item.Save() || askToContinueAfterFailedSave(surface_, item.a_errormessage);
  };
  runExportPhase(surface_, phase);
}

void DirectExport::LoadLoans() {
  ExportPhase phase = borrowersPhase();
  phase.storedAs = "borrowers and loans";
  phase.work = [this](QueryResult& row) {
    borrower person;
    const std::string addressBookId = row.text("ZADDRESSBOOKUNIQUEIDSTRING");
    person.Get(addressBookId);
    person.LoadByUUID(addressBookId);
    surface_.addListRow(person.FullName());
    surface_.processPendingEvents();
    person.loans = store::loansOf(row.text("Z_PK"), store::LentTitle::Uuid);
    return person.Save() || askToContinueAfterFailedSave(surface_, person.a_errormessage);
  };
  runExportPhase(surface_, phase);
}

}  // namespace vt
