#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/WriteOutcome.h"

namespace vt {

class ExportSurface;

// The script file of one Make Script run, open as the surface's exportText for as long as this
// object lives. It is closed when the object goes, so a run left by an error closes it too.
class ScriptFile {
 public:
  // Creates the file (replacing one of that name) and opens it as the surface's exportText.
  ScriptFile(ExportSurface& surface, std::filesystem::path file);
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // Whether the file could be created, and why not.
  const WriteOutcome& opened() const { return opened_; }

  // Closes the file: written when every line reached it, otherwise why not.
  WriteOutcome close();

 private:
  ExportSurface& surface_;
  std::filesystem::path file_;
  std::ofstream* stream_ = nullptr;  // owned by the surface's exportText while open
  WriteOutcome opened_;
};

// Writes a statement as one line of the open script; it becomes the surface's scriptsql. No open
// script is an AbsentObjectError.
void writeScriptLine(ExportSurface& surface, std::string statement);

}  // namespace vt
