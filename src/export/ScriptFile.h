#pragma once

#include <filesystem>
#include <ostream>

#include "platform/AtomicFile.h"
#include "platform/WriteOutcome.h"

namespace vt {

class ExportSurface;

// The script file of one Make Script run, open as the surface's exportText for as long as this
// object lives. The lines go into a new file beside the chosen one, which takes the chosen name
// only when the run puts it in place; a run that does not (an error, the window closed) leaves
// no partial script and keeps whatever stood at that name before.
class ScriptFile {
 public:
  // Starts the new file and opens it as the surface's exportText.
  ScriptFile(ExportSurface& surface, const std::filesystem::path& file);
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // Whether the file could be started, and why not.
  const WriteOutcome& opened() const { return file_.opened(); }

  // Closes the script and puts it at the chosen name: written when every line reached the disk,
  // otherwise why not (and nothing takes the chosen name).
  WriteOutcome putInPlace();

 private:
  // Closes exportText when it is still this script's.
  void close();

  ExportSurface& surface_;
  AtomicFile file_;
  std::ostream* stream_ = nullptr;  // owned by the surface's exportText while open
};

// Writes a statement as one line of the open script; it becomes the surface's scriptsql. No open
// script is an AbsentObjectError.
void writeScriptLine(ExportSurface& surface, std::string statement);

}  // namespace vt
