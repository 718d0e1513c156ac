#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "records/modMain.h"
#include "support/EngineFixture.h"

namespace vt::test {

// A run of Make Script for the database "library" and its titles table "titles", with every
// phase off until a test turns it on; the script goes to the named file in the test's folder.
class ScriptRunFixture : public EngineFixture {
 protected:
  explicit ScriptRunFixture(std::string scriptName) : scriptName_(std::move(scriptName)) {}

  void SetUp() override {
    EngineFixture::SetUp();
    clearFlags();
    modMain::mysqlDBName = "library";
    modMain::mysqlTable = "titles";
  }

  std::filesystem::path scriptFile() const { return dir / scriptName_; }

 private:
  std::string scriptName_;
};

}  // namespace vt::test
