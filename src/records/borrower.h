#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Person.h"
#include "records/loan.h"

// One person to whom titles are lent: named from the address book, kept as a row of
// `borrowers`, with one row of `loans` per lent title. Loans are tied to the borrower by the
// address-book identifier, not by the key. Every statement runs on modMain::deliciouslibraryDB;
// without a connection each database operation raises vt::AbsentObjectError.
class borrower {
 public:
  std::vector<vt::Person> ABRecord;  // the matches of the last address-book lookup
  std::string ABUniqueID;            // the person's address-book identifier
  std::string LastName;
  std::string FirstName;
  std::vector<loan> loans;  // in the order added
  std::int64_t ID = 0;      // key of the row in `borrowers`; 0 while there is none
  std::string a_errormessage;

  // Looks the identifier up in modMain::ABBook. Exactly one match gives its identifier and
  // names; no match, several, or a failed search (no book included) give the argument and
  // "Not found" as both names.
  void Get(const std::string& abUniqueID);
  // Appends a loan; nothing is checked.
  void AddLoan(loan lent);
  // First name, a blank, last name, nothing trimmed.
  std::string FullName() const;
  // Reads ABUniqueID, FirstName and LastName from the row with this ID; no row or a failed
  // query changes nothing. Names that Get took from the person's card are kept: the card is
  // newer than the row, which keeps whatever an earlier export found.
  void Load();
  // Writes the row (UPDATE when ID is set, else INSERT and take the new key), then replaces the
  // person's loans as one unit. False at the first failed statement, with the message in
  // a_errormessage: the row written stays, and loans that could not all be replaced stay as they
  // were.
  bool Save();
  // Takes ID from the first row with this identifier and loads it. No row keeps ID; a failed
  // query sets it to 0, so that Save inserts.
  void LoadByUUID(const std::string& abUniqueID);

 private:
  bool namesFromCard_ = false;  // the last Get found the person's card
};
