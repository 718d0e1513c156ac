/*
 * Looks a borrower up in the address book (Get), reads its `borrowers` row by key or by identifier
 * (Load, LoadByUUID), and writes the row and its loans back (Save). Get and Load share
 * namesFromCard_: after a Get that found exactly one card, Load still takes the row's identifier
 * but keeps the card's names. Save writes the row first, then deletes and re-inserts the loans.
 */
#include "records/borrower.h"

#include "platform/AddressBook.h"
#include "platform/Errors.h"
#include "records/RecordStatements.h"
#include "records/modMain.h"

namespace {

const std::string kNotFound = "Not found";

}  // namespace

void borrower::Get(const std::string& abUniqueID) {
  // Cleared before the search, so a Get that fails or finds no single card lets the next Load take
  // the names from the row.
  namesFromCard_ = false;
  try {
    // With no address book, vt::require throws inside the try, so that case ends in the catch
    // below like a failed search.
    ABRecord = vt::require(modMain::ABBook, "There is no address book")->search(abUniqueID);
  } catch (...) {
    // A failed lookup is never reported: the store's identifier stands in.
    ABUniqueID = abUniqueID;
    FirstName = kNotFound;
    LastName = kNotFound;
    return;
  }
  // Only a single match is taken. Two cards for one identifier give "Not found" as both names,
  // just as none does.
  if (ABRecord.size() == 1) {
    ABUniqueID = ABRecord.front().uniqueId;
    FirstName = ABRecord.front().firstName;
    LastName = ABRecord.front().lastName;
    namesFromCard_ = true;
  } else {
    ABUniqueID = abUniqueID;
    FirstName = kNotFound;
    LastName = kNotFound;
  }
}

void borrower::AddLoan(loan lent) {
  loans.push_back(std::move(lent));
}

std::string borrower::FullName() const {
  return FirstName + " " + LastName;
}

void borrower::Load() {
  auto& db = modMain::mysql();
  auto result = db.Select("SELECT abuniqueid, firstname, lastname FROM `borrowers` WHERE ID = " +
                          std::to_string(ID));
  if (!result || result->atEnd()) {
    return;
  }
  result->moveFirst();
  if (result->hasField("abuniqueid")) {
    ABUniqueID = result->text("abuniqueid");
  }
  // ABUniqueID is read from the row even here; only the names are kept from the card.
  if (namesFromCard_) {
    return;
  }
  if (result->hasField("firstname")) {
    FirstName = result->text("firstname");
  }
  if (result->hasField("lastname")) {
    LastName = result->text("lastname");
  }
}

bool borrower::Save() {
  a_errormessage.clear();
  auto& db = modMain::mysql();
  // The statements read exactly as written, uneven blanks and the "ID" in "abuniqueID" included:
  // do not tidy them.
  const auto update = [&] {
    return "update `borrowers` set abuniqueid='" + db.escape(ABUniqueID) + "', firstname = '" +
           db.escape(FirstName) + "', lastname = '" + db.escape(LastName) +
           "' WHERE ID = " + std::to_string(ID);
  };
  const auto insert = [&] {
    return "insert into `borrowers` (ID, abuniqueID, firstname, lastname) values (NULL,'" +
           db.escape(ABUniqueID) + "','" + db.escape(FirstName) + "','" + db.escape(LastName) +
           "')";
  };
  // On failure the loans below are not touched.
  if (!vt::saveRow(db, ID, update, insert, a_errormessage)) {
    return false;
  }

  // The delete and each insert use ABUniqueID as it stands at Save. If it changed since the loans
  // were last written, the rows under the old identifier stay in `loans`.
  return vt::replaceChildRows(
      db, "delete from `loans` where borrowerid='" + db.escape(ABUniqueID) + "'", "loans",
      "INSERT INTO `loans` (borrowerid, mediauuid, duedate) VALUES ", loans.size(),
      [&](std::size_t i) {
        return "('" + db.escape(ABUniqueID) + "','" + db.escape(loans[i].loanMediaID) + "','" +
               db.escape(loans[i].loanDueDate) + "')";
      },
      a_errormessage);
}

void borrower::LoadByUUID(const std::string& abUniqueID) {
  auto& db = modMain::mysql();
  // Load runs only when findRowKey reports a row; ID then holds that row's key.
  if (vt::findRowKey(
          db, "SELECT ID from `borrowers` where abuniqueid = '" + db.escape(abUniqueID) + "'",
          ID)) {
    Load();
  }
}
