#pragma once

#include "support/TempDir.h"

namespace vt::test {

// A home of the test process's own: HOME and the XDG folders (settings, data, caches, state)
// name a temporary folder, so whatever the tests, Qt or a library writes there (the file
// dialog's history in QtProject.conf, say) goes with it, and the user's home stays as it was.
// Made first thing in a test program's main(), since Qt reads these once, at its first use.
class TestHome {
 public:
  TestHome();

 private:
  TempDir dir_;
};

}  // namespace vt::test
