#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

class Window1;

namespace vt {

// The script file of one Make Script run, open as the window's exportText for as long as this
// object lives. It is closed when the object goes, so a run left by an error closes it too.
class ScriptFile {
 public:
  // Creates the file (replacing one of that name) and opens it as the window's exportText.
  ScriptFile(Window1& window, std::filesystem::path file);
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // Why the file could not be created; nothing when it is open.
  const std::optional<std::string>& openFailure() const { return openFailure_; }

  // Closes the file. Nothing when every line reached it; otherwise why not.
  std::optional<std::string> close();

 private:
  Window1& window_;
  std::filesystem::path file_;
  std::ofstream* stream_ = nullptr;  // owned by the window's exportText while open
  std::optional<std::string> openFailure_;
};

// Writes a statement as one line of the open script; it becomes the window's scriptsql. No open
// script is an AbsentObjectError.
void writeScriptLine(Window1& window, std::string statement);

}  // namespace vt
