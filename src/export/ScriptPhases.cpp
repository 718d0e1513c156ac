// The data sections of Make Script: shelves with their entries, borrowers with their loans, and
// the titles of one media type, each read from the library store and written as script lines.
#include <string>

#include "export/ExportSurface.h"
#include "export/PhaseLoop.h"
#include "export/ScriptExport.h"
#include "export/ScriptFile.h"
#include "export/ScriptStatements.h"
#include "export/StoreQueries.h"
#include "platform/Date.h"
#include "platform/Text.h"
#include "records/MediaItem.h"
#include "records/borrower.h"
#include "records/loan.h"
#include "records/modMain.h"
#include "records/shelf.h"

namespace vt {

void ScriptExport::ScriptMedia(const std::string& mediaType) {
  MediaItem coverHolder;  // only carries what CopyImageUUID needs
  script::TitleValues values;
  values.mediatype = mediaType;
  // The type name with an "s" appended, "Musics" and "Softwares" too: the captions read so.
  ExportPhase phase = titlesPhase(surface_, mediaType, "Status: Processing " + mediaType + "s... ");
  phase.work = [&](QueryResult& row) {
    values.title = row.text("fullTitle");
    if (values.title.empty()) {
      values.title = row.text("title");
    }
    values.description.clear();
    const std::string descriptionKey = row.text("ZAMAZONPERCOUNTRYCACHEENTRY1");
    if (!descriptionKey.empty()) {
      auto description = store::select(store::kDescription, {descriptionKey});
      if (!description->atEnd()) {
        values.description = description->text("ZHTMLSTRING");
      }
    }
    values.asin = row.text("asin");
    values.author = row.text("author");
    values.categories = row.text("genre");
    values.features = row.text("features");
    values.upc = row.text("upc");
    values.listprice = row.text("price");
    values.numberofitems = row.text("mediacount");
    values.publisher = row.text("publisher");
    values.rating = row.text("mpaarating");
    values.releasedate = row.text("published");
    values.uuid = row.text("uuid");
    values.systemCreated = GetHumanDate(row.text("created"));
    values.Platform = row.text("platform");
    values.myInfoAssociatedURL = row.text("associatedURL");
    values.myInfoCondition = row.text("condition");
    values.myInfoLocation = row.text("location");
    values.myInfoNotes = row.text("notes");
    values.myInfoOwner = row.text("owner");
    values.myInfoPlayedOrRead = row.text("hasExperienced");
    values.myInfoPurchaseDate = row.text("purchaseDate");
    values.myInfoPurchasePrice = row.text("paid");
    values.myInfoRating = row.text("rating");
    values.AmazonUserRating = row.text("netrating");
    values.CurrentPrice = row.text("currentValue");
    writeScriptLine(surface_, script::titleLine(modMain::mysqlTable, values));

    if (modMain::blExportImages) {
      coverHolder.uuid = values.uuid;
      coverHolder.CoverImage = row.text("ZCOVERIMAGE");
      coverHolder.MediaType = mediaType;
      coverHolder.CopyImageUUID();
    }
    surface_.addListRow(values.title);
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
    for (const std::string& titleUuid : store::titlesOfShelf(row.text("shelfpkid"))) {
      current.AddTitle(titleUuid);
    }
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
    for (loan& lent : store::loansOf(row.text("Z_PK"), store::LentTitle::StoreKey)) {
      person.AddLoan(std::move(lent));
    }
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
