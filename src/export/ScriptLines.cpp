// The data sections of Make Script: shelves with their entries, borrowers with their loans, and
// the titles of one media type, each read from the library store and written as script lines.
#include <cstdint>
#include <string>

#include "app/Window1.h"
#include "export/ScriptFile.h"
#include "export/ScriptStatements.h"
#include "export/StoreQueries.h"
#include "export/TitleFromStore.h"
#include "export/WindowSurface.h"
#include "platform/Date.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "records/MediaItem.h"
#include "records/borrower.h"
#include "records/loan.h"
#include "records/modMain.h"
#include "records/shelf.h"

namespace {

// Shown when CheckDLConnected fails; each section then returns before any line of it is written.
constexpr const char* kStoreNotOpened = "Error connecting to library database!";

// The row count as the phase's progress total.
std::int32_t progressTotal(vt::QueryResult& rows) {
  // The row count is turned into the phase's total through a double by vt::toInt32; a total of
  // zero or less makes the caller return before its loop and before its closing caption.
  return vt::toInt32(static_cast<double>(rows.rowCount()));
}

// Lets pending events run; true when the window was closed meanwhile and the run is to end.
bool pendingEventsEndTheRun(const Window1& window) {
  // A close asked for while events run is seen here, once for each row that has been written.
  vt::processPendingEvents();
  return window.closeRequestedDuringRun();
}

}  // namespace

void Window1::ScriptMedia(const std::string& mediaType) {
  ResetProgess();
  // One MediaItem is reused for every row of the type.
  MediaItem title;  // each row fills every value of its line and the key of its cover
  vt::clearList(*this);
  if (!CheckDLConnected()) {
    dialogs().showMessage(kStoreNotOpened);
    return;
  }
  auto titles = vt::store::select(vt::store::kTitlesOfType, {mediaType});
  const std::int32_t total = progressTotal(*titles);
  if (total <= 0) {
    return;
  }

  const std::string rowCaption = "Status: Processing " + mediaType + "s... ";
  std::int32_t counter = 0;
  for (; !titles->atEnd(); titles->moveNext()) {
    // totalItems counts titles across all media sections and gives the number in the closing
    // "Done" caption; shelves and borrowers never add to it.
    ++totalItems;
    ++counter;
    ShowProgress(counter, total);

    vt::store::readTitle(title, *titles, mediaType, vt::titles::LineFeeds::Kept);
    // systemCreated is turned from store seconds into date-time text before titleLine, which
    // writes it as the title holds it.
    title.systemCreated = GetHumanDate(title.systemCreated);
    vt::writeScriptLine(*this, vt::script::titleLine(modMain::mysqlTable, title));

    // The cover key is copied only when images are to be exported.
    if (modMain::blExportImages) {
      title.CopyImageUUID();
    }
    vt::addListRow(*this, title.Title);
    vt::setStatus(*this, rowCaption + std::to_string(counter + 1));
    // The row's line is already in the script, so a close keeps every row written so far and ends
    // this section.
    if (pendingEventsEndTheRun(*this)) {
      break;
    }
  }
  vt::setStatus(*this, "Status: " + mediaType + " processing complete!");
}

void Window1::ScriptShelves() {
  ResetProgess();
  if (!CheckDLConnected()) {
    dialogs().showMessage(kStoreNotOpened);
    return;
  }
  auto shelves = vt::store::select(vt::store::kShelves);
  const std::int32_t total = progressTotal(*shelves);
  if (total <= 0) {
    return;
  }

  // Set only when a close ended the loop, so a stopped run leaves out kShelfKeysUpdate.
  bool stopped = false;
  std::int32_t counter = 0;
  for (; !shelves->atEnd(); shelves->moveNext()) {
    ++counter;
    ShowProgress(counter, total);

    shelf current;
    current.uuid = shelves->text("uuid");
    current.ShelfName = shelves->text("name");
    // Each shelf's entries are selected by its store key, shelfpkid; the lines carry only the
    // shelf's uuid.
    auto entries = vt::store::select(vt::store::kTitlesOfShelf, {shelves->text("shelfpkid")});
    if (entries->rowCount() > 0) {
      for (; !entries->atEnd(); entries->moveNext()) {
        current.AddTitle(entries->text("titleuuid"));
      }
    }
    vt::writeScriptLine(*this, vt::script::shelfLine(current.ShelfName, current.uuid));
    for (const std::string& titleUuid : current.titles) {
      vt::writeScriptLine(*this, vt::script::shelfEntryLine(current.uuid, titleUuid));
    }

    vt::setStatus(*this, "Status: Processing shelves... " + std::to_string(counter + 1));
    if (pendingEventsEndTheRun(*this)) {
      stopped = true;
      break;
    }
  }
  if (!stopped) {
    // Written once after every shelf, it fills each entry's shelfid from the auto_increment id
    // that the server gave the shelf with the same uuid.
    vt::writeScriptLine(*this, vt::script::kShelfKeysUpdate);
  }
  vt::setStatus(*this, "Status: Shelf processing complete!");
}

void Window1::ScriptLoans() {
  ResetProgess();
  if (!CheckDLConnected()) {
    dialogs().showMessage(kStoreNotOpened);
    return;
  }
  auto borrowers = vt::store::select(vt::store::kBorrowers);
  const std::int32_t total = progressTotal(*borrowers);
  if (total <= 0) {
    return;
  }

  std::int32_t counter = 0;
  for (; !borrowers->atEnd(); borrowers->moveNext()) {
    borrower person;
    ++counter;
    ShowProgress(counter, total);
    // The address book id names the borrower in every line; the store key Z_PK only selects that
    // borrower's loans.
    const std::string addressBookId = borrowers->text("ZADDRESSBOOKUNIQUEIDSTRING");
    const std::string storeKey = borrowers->text("Z_PK");
    person.Get(addressBookId);
    vt::addListRow(*this, person.FullName());
    // Checked before the loans are read, so a close here leaves this borrower with no line at all.
    if (pendingEventsEndTheRun(*this)) {
      break;
    }

    auto loans = vt::store::select(vt::store::kLoans, {storeKey});
    if (loans->rowCount() > 0) {
      for (; !loans->atEnd(); loans->moveNext()) {
        loan lent;
        lent.loanDueDate = loans->text("ZDUEDATE");
        lent.loanMediaID = loans->text("ZMEDIUM");
        person.AddLoan(lent);
      }
    }
    vt::writeScriptLine(
        *this, vt::script::borrowerLine(person.ABUniqueID, person.FirstName, person.LastName));
    // The delete comes before the loan inserts, so replaying the script again replaces that
    // borrower's loans instead of adding them twice.
    vt::writeScriptLine(*this, vt::script::loansDeleteLine(person.ABUniqueID));
    for (const loan& lent : person.loans) {
      vt::writeScriptLine(
          *this, vt::script::loanLine(person.ABUniqueID, lent.loanMediaID, lent.loanDueDate));
    }

    vt::setStatus(*this,
                  "Status: Processing borrowers and loans... " + std::to_string(counter + 1));
    if (pendingEventsEndTheRun(*this)) {
      break;
    }
  }
  vt::setStatus(*this, "Status: Borrower and loan processing complete!");
}

// The text is read as a number by toNumber, then turned into local SQL date-time text by
// storeTimeToLocalSql.
std::string Window1::GetHumanDate(const std::string& created) {
  return vt::storeTimeToLocalSql(vt::toNumber(created));
}
