#pragma once

#include <memory>
#include <string>
#include <vector>

#include "records/QueryResult.h"
#include "records/StoreConnection.h"
#include "records/loan.h"

// The statements that read a Delicious Library 2 store. Each value they need from an earlier
// row is bound to its "?" instead of being spliced into the text; apart from that, each text is
// the statement as the store's layout needs it, character for character.
namespace vt::store {

// Titles of one media type (bind the type name), ordered by short title.
extern const char* const kTitlesOfType;
// The Amazon description of a title (bind its ZAMAZONPERCOUNTRYCACHEENTRY1).
extern const char* const kDescription;
// Shelves, ordered by name.
extern const char* const kShelves;
// UUIDs of the titles on one shelf (bind the shelf's shelfpkid).
extern const char* const kTitlesOfShelf;
// Persons who borrow titles.
extern const char* const kBorrowers;
// Loans of one borrower with the lent titles' UUIDs (bind the borrower's Z_PK).
extern const char* const kLoansWithTitles;
// Loans of one borrower with the lent titles' store keys (bind the borrower's Z_PK).
extern const char* const kLoans;

// Whether the library file of the settings is set and exists (both runs check it first).
bool libraryFileExists();

// Opens the library file of the settings and checks its integrity before a run reads it
// (StoreConnection::checkIntegrity): a store that cannot be opened (notOpened) or is damaged
// raises StoreReadError before anything is written.
void checkLibraryStore();

// The error that ends a run whose library store cannot be opened (a folder, a pipe, a device, a
// file the user may not read): "Error connecting to library database!", then why.
StoreReadError notOpened(const std::string& why);

// Runs a statement on the open store connection (modMain). A store that cannot run it is not
// a Delicious Library 2 store, or lacks a table or column the statement needs: that is a
// StoreError whose message names the file and what is missing. A store that cannot be read (a
// damaged page, an I/O error, a lock that does not clear) raises StoreReadError, here or while
// the result is read.
std::shared_ptr<QueryResult> select(const char* statement,
                                    const std::vector<std::string>& values = {});

// The UUIDs of the titles on one shelf (its "shelfpkid"), in the store's order.
std::vector<std::string> titlesOfShelf(const std::string& shelfKey);

// How a loan names the lent title: Export to DB by the title's UUID (a loan whose title row is
// missing drops out), the script by the title's store key.
enum class LentTitle { Uuid, StoreKey };
// The loans of one borrower (its "Z_PK"), each with its due date as the store holds it.
std::vector<loan> loansOf(const std::string& borrowerKey, LentTitle naming);

}  // namespace vt::store
