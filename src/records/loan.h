#pragma once

#include <string>

// One lent title, owned by its borrower's list of loans.
class loan {
 public:
  std::string loanMediaID;  // the title's UUID in the store; column mediauuid
  std::string loanDueDate;  // the due date as the store holds it; column duedate
};
