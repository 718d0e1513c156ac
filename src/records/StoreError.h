#pragma once

#include <stdexcept>

namespace vt {

// The library store cannot serve an export: the file is not a Delicious Library 2 store (it
// lacks a table or column the export reads), or it could not be read (StoreReadError). The
// message names the file and what went wrong. It ends the run that meets it.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vt
