#pragma once

#include <stdexcept>
#include <string>

namespace vt {

// Use of something that is not there: a missing connection, query result, column, control or
// file. It unwinds to the one handler at the top of the event loop; it is never a crash.
class AbsentObjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A map asked for a key that it lacks (the property-list nodes' typed reads raise it).
class KeyNotFoundError : public std::out_of_range {
 public:
  explicit KeyNotFoundError(const std::string& key) : std::out_of_range("Key not found: " + key) {}
};

// A name that no file or folder may have where the program would make one: empty, "." or "..",
// or holding a slash or NUL, so it would lead out of its folder. Such names come from the store
// or a record, never from the user.
class UnusableFileNameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A property list whose containers nest deeper than its reader follows.
class TooDeeplyNestedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws AbsentObjectError with the message when the pointer holds nothing; returns it otherwise.
template <class Pointer>
Pointer&& require(Pointer&& pointer, const std::string& whatIsMissing) {
  if (!pointer) {
    throw AbsentObjectError(whatIsMissing);
  }
  return std::forward<Pointer>(pointer);
}

}  // namespace vt
