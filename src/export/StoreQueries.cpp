/*
 * Holds the SQL texts that read a Delicious Library 2 SQLite store, and the helpers that run them.
 * libraryFileExists and checkLibraryStore look at the file named in modMain's settings;
 * checkLibraryStore opens its own StoreConnection for the integrity check. select runs a statement
 * on modMain's open store connection, which require demands. titlesOfShelf and loansOf walk the
 * rows of select's result into vectors.
 */
#include "export/StoreQueries.h"

#include <filesystem>
#include <system_error>

#include "platform/Errors.h"
#include "records/StoreConnection.h"
#include "records/modMain.h"

namespace vt::store {

// Most columns are aliased to the lowercase names that readers look rows up by;
// ZAMAZONPERCOUNTRYCACHEENTRY1 and ZCOVERIMAGE keep their own names.
const char* const kTitlesOfType =
    "SELECT ZASIN as 'asin',ZASSOCIATEDURL as 'associatedURL',"
    "ZCREATORSCOMPOSITESTRING as 'author',ZCONDITIONSINGULARSTRING as 'condition',"
    " ZPUBLISHDATE  as 'published', ZCREATIONDATE as 'created',"
    "ZCURRENTVALUE as 'currentvalue',ZFEATURESCOMPOSITESTRING as 'features',"
    "ZFULLTITLE as 'fulltitle',ZGENRESCOMPOSITESTRING as 'genre',"
    "   ZHASEVERBEENFETCHED as 'hasexperienced',ZLOCATIONSINGULARSTRING as 'location',"
    "ZNUMBEROFMEDIA as 'mediacount',ZAUDIENCERECOMMENDEDAGESINGULARSTRING as 'mpaarating',"
    "  ZNETRATING  as 'netrating',ZPLATFORMSCOMPOSITESTRING as 'platform',"
    " ZOWNERSINGULARSTRING as 'owner',ZBUYPRICE as 'paid',ZPRICE as 'price',"
    "ZPUBLISHERSCOMPOSITESTRING as 'publisher',ZPURCHASEDATE as 'purchasedate',"
    " ZRATING  as 'rating',ZTITLE as 'title',ZEAN as 'upc',ZUUIDSTRING as 'uuid' ,"
    " ZNOTES AS 'notes', ZAMAZONPERCOUNTRYCACHEENTRY1,"
    " ZCOVERIMAGE"
    " FROM ZABSTRACTAMAZONATTRIBUTESHOLDER WHERE Z_ENT=6 AND ZTYPE=? ORDER BY ZTITLE";

// Takes only the first matching row, from a source whose name contains "Amazon" anywhere.
const char* const kDescription =
    "SELECT ZHTMLSTRING FROM ZRICHTEXTCONTAINER WHERE ZAMAZONPERCOUNTRYCACHEENTRY1=?"
    " AND ZSOURCE LIKE '%Amazon%' LIMIT 1";

const char* const kShelves =
    "SELECT Z_PK as 'shelfpkid', ZNAME AS 'name', ZUUIDSTRING as 'uuid' FROM ZSHELF"
    " WHERE Z_ENT = 38 ORDER BY ZNAME";

// The inner join leaves out shelf links whose media row is absent.
const char* const kTitlesOfShelf =
    "SELECT ZABSTRACTAMAZONATTRIBUTESHOLDER.ZUUIDSTRING as 'titleuuid' FROM Z_6SHELVES"
    " inner join ZABSTRACTAMAZONATTRIBUTESHOLDER on ZABSTRACTAMAZONATTRIBUTESHOLDER.Z_PK ="
    " Z_6SHELVES.Z_6MEDIA WHERE Z_6SHELVES.Z_38SHELVES=?";

// Borrowers are ZSHELF rows carrying an address-book id; rows where it is NULL are left out.
const char* const kBorrowers =
    "SELECT Z_PK, ZADDRESSBOOKUNIQUEIDSTRING FROM ZSHELF WHERE ZADDRESSBOOKUNIQUEIDSTRING IS"
    " NOT NULL";

const char* const kLoansWithTitles =
    "SELECT ZLOAN.ZMEDIUM, ZLOAN.ZDUEDATE, ZABSTRACTAMAZONATTRIBUTESHOLDER.ZUUIDSTRING  FROM"
    " ZLOAN INNER JOIN ZABSTRACTAMAZONATTRIBUTESHOLDER ON"
    " ZLOAN.ZMEDIUM=ZABSTRACTAMAZONATTRIBUTESHOLDER.Z_PK WHERE ZLOAN.ZBORROWER=?";

const char* const kLoans = "SELECT ZMEDIUM, ZDUEDATE  FROM ZLOAN WHERE ZBORROWER=?";

bool libraryFileExists() {
  // With the error_code overload, a path that cannot be checked gives false instead of throwing.
  std::error_code error;
  return modMain::deliciousLibraryFile &&
         std::filesystem::exists(*modMain::deliciousLibraryFile, error);
}

void checkLibraryStore() {
  // With no library file set, there is nothing to check, and the call returns without an error.
  if (!modMain::deliciousLibraryFile) {
    return;
  }
  StoreConnection library;
  library.databaseFile = *modMain::deliciousLibraryFile;
  if (!library.Connect()) {
    throw notOpened(library.errorMessage());
  }
  library.checkIntegrity();
}

StoreReadError notOpened(const std::string& why) {
  // An empty why leaves the message ending at "!"; "locked" gives "Error connecting to library
  // database! locked".
  return StoreReadError("Error connecting to library database!" + (why.empty() ? "" : " " + why));
}

std::shared_ptr<QueryResult> select(const char* statement, const std::vector<std::string>& values) {
  return selectFromStore(*require(modMain::deliciousSQLLiteDB, "The library store is not open"),
                         statement, values);
}

std::vector<std::string> titlesOfShelf(const std::string& shelfKey) {
  std::vector<std::string> titles;
  // The shared_ptr keeps the result alive while the loop advances it until atEnd.
  for (auto rows = select(kTitlesOfShelf, {shelfKey}); !rows->atEnd(); rows->moveNext()) {
    titles.push_back(rows->text("titleuuid"));
  }
  return titles;
}

std::vector<loan> loansOf(const std::string& borrowerKey, LentTitle naming) {
  const bool byUuid = naming == LentTitle::Uuid;
  std::vector<loan> loans;
  for (auto rows = select(byUuid ? kLoansWithTitles : kLoans, {borrowerKey}); !rows->atEnd();
       rows->moveNext()) {
    loan lent;
    lent.loanDueDate = rows->text("ZDUEDATE");
    // Uuid reads the joined title UUID; StoreKey reads ZMEDIUM, the title's store key, from the
    // plain statement.
    lent.loanMediaID = rows->text(byUuid ? "ZUUIDSTRING" : "ZMEDIUM");
    loans.push_back(std::move(lent));
  }
  return loans;
}

}  // namespace vt::store
