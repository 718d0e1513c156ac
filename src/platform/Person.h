#pragma once

#include <string>

namespace vt {

// One person of the address book, as the borrower lookup reads it.
struct Person {
  std::string uniqueId;
  std::string firstName;
  std::string lastName;

  bool operator==(const Person&) const = default;
};

}  // namespace vt
