// The shelves phase and the borrowers-and-loans phase of Export to DB.
#include "app/Window1.h"
#include "export/ExportPhase.h"
#include "export/StoreQueries.h"
#include "export/WindowSurface.h"
#include "records/borrower.h"
#include "records/loan.h"
#include "records/shelf.h"

void Window1::LoadShelves() {
  vt::ExportPhase phase;
  phase.query = vt::store::kShelves;
  phase.rowText = "Status: Processing shelves... ";
  phase.closingStatus = "Status: helf processing complete!";
  // After the rows, the phase commits under the name "shelves".
  phase.finish = [] { vt::commitPhase("shelves"); };
  phase.work = [this](vt::QueryResult& row) {
    shelf item;
    item.uuid = row.text("uuid");
    // The shelf is loaded by its uuid first; the name read from the row then replaces whatever
    // loading set.
    item.LoadByUUID(item.uuid);
    item.ShelfName = row.text("name");
    vt::addListRow(*this, item.ShelfName);
    vt::processPendingEvents();
    auto titles = vt::store::select(vt::store::kTitlesOfShelf, {row.text("shelfpkid")});
    for (; !titles->atEnd(); titles->moveNext()) {
      item.AddTitle(titles->text("titleuuid"));
    }
    // A saved shelf gives true; a failed save gives the answer to askToContinueAfterFailedSave,
    // which shows the shelf's error message.
    return item.Save() || vt::askToContinueAfterFailedSave(*this, item.a_errormessage);
  };
  vt::runExportPhase(*this, phase);
}

void Window1::LoadLoans() {
  vt::ExportPhase phase;
  phase.query = vt::store::kBorrowers;
  phase.rowText = "Status: Processing borrowers and loans... ";
  phase.closingStatus = "Status: Borrower and loan processing complete!";
  phase.finish = [] { vt::commitPhase("borrowers and loans"); };
  phase.work = [this](vt::QueryResult& row) {
    borrower person;
    const std::string addressBookId = row.text("ZADDRESSBOOKUNIQUEIDSTRING");
    const std::string storeKey = row.text("Z_PK");
    person.Get(addressBookId);
    // Get fills the borrower's details by the address book id, and LoadByUUID then loads by that
    // same id.
    person.LoadByUUID(addressBookId);
    vt::addListRow(*this, person.FullName());
    vt::processPendingEvents();
    // This query joins the loans to their titles, so each loan holds the title's ZUUIDSTRING,
    // whereas the script's loans hold a store key.
    auto loans = vt::store::select(vt::store::kLoansWithTitles, {storeKey});
    for (; !loans->atEnd(); loans->moveNext()) {
      loan lent;
      lent.loanDueDate = loans->text("ZDUEDATE");
      lent.loanMediaID = loans->text("ZUUIDSTRING");
      person.AddLoan(std::move(lent));
    }
    return person.Save() || vt::askToContinueAfterFailedSave(*this, person.a_errormessage);
  };
  vt::runExportPhase(*this, phase);
}
