// The data sections of Make Script: shelves with their entries, borrowers with their loans, and
// the titles of one media type, each read from the library store and written as script lines.
#include <string>

#include "export/ExportSurface.h"
#include "export/PhaseLoop.h"
#include "export/PhaseShortfalls.h"
#include "export/ScriptExport.h"
#include "export/ScriptFile.h"
#include "export/ScriptStatements.h"
#include "export/StoreQueries.h"
#include "export/TitleFromStore.h"
#include "platform/Date.h"
#include "platform/Text.h"
#include "records/MediaItem.h"
#include "records/borrower.h"
#include "records/loan.h"
#include "records/modMain.h"
#include "records/shelf.h"

namespace vt {

void ScriptExport::ScriptMedia(const std::string& mediaType) {
  MediaItem title;  // each row fills every value of its line and the key of its cover
  LostCovers lostCovers(mediaType);
  // The type name with an "s" appended, "Musics" and "Softwares" too: the captions read so.
  ExportPhase phase = titlesPhase(surface_, mediaType, "Status: Processing " + mediaType + "s... ");
  phase.lostCovers = &lostCovers;
  phase.work = [&](QueryResult& row) {
    store::readTitle(title, row, mediaType, titles::LineFeeds::Kept);
    title.systemCreated = GetHumanDate(title.systemCreated);
    writeScriptLine(surface_, script::titleLine(modMain::mysqlTable, title));
    if (modMain::blExportImages) {
      lostCovers.note(title.CopyImageUUID());
    }
    surface_.addListRow(title.Title);
    return true;
  };
  runExportPhase(surface_, phase);
}

void ScriptExport::ScriptShelves() {
  ExportPhase phase = shelvesPhase("Status: Shelf processing complete!");
  phase.clearsList = false;
  phase.work = [this](QueryResult& row) {
    shelf current;
    current.uuid = row.text("uuid");
    current.ShelfName = row.text("name");
    current.titles = store::titlesOfShelf(row.text("shelfpkid"));
    writeScriptLine(surface_, script::shelfLine(current.ShelfName, current.uuid));
    for (const std::string& titleUuid : current.titles) {
      writeScriptLine(surface_, script::shelfEntryLine(current.uuid, titleUuid));
    }
    return true;
  };
  // Links the entries to the keys the server gives their shelves; a run that the window's
  // closing ended leaves it out.
  phase.finish = [this] {
    if (!surface_.closeRequestedDuringRun()) {
      writeScriptLine(surface_, script::kShelfKeysUpdate);
    }
  };
  runExportPhase(surface_, phase);
}

void ScriptExport::ScriptLoans() {
  ExportPhase phase = borrowersPhase();
  phase.clearsList = false;
  phase.work = [this](QueryResult& row) {
    borrower person;
    person.Get(row.text("ZADDRESSBOOKUNIQUEIDSTRING"));
    surface_.addListRow(person.FullName());
    surface_.processPendingEvents();
    if (surface_.closeRequestedDuringRun()) {
      return false;
    }
    person.loans = store::loansOf(row.text("Z_PK"), store::LentTitle::StoreKey);
    writeScriptLine(surface_,
                    script::borrowerLine(person.ABUniqueID, person.FirstName, person.LastName));
    writeScriptLine(surface_, script::loansDeleteLine(person.ABUniqueID));
    for (const loan& lent : person.loans) {
      writeScriptLine(surface_,
                      script::loanLine(person.ABUniqueID, lent.loanMediaID, lent.loanDueDate));
    }
    return true;
  };
  runExportPhase(surface_, phase);
}

std::string ScriptExport::GetHumanDate(const std::string& created) {
  return storeTimeToLocalSql(toNumber(created));
}

}  // namespace vt
