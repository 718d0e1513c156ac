#pragma once

#include <filesystem>
#include <optional>

#include "platform/CleanupOnSignals.h"

namespace vt {

// The folder for the session's runtime files ($XDG_RUNTIME_DIR). A session started by cron or
// another scheduler has none, and the toolkit then warns on standard error at every start. When
// the environment names none, this makes a private one (owner only, under the temporary folder),
// names it in the environment, and removes it with everything in it when the object goes, or
// when HUP, INT or TERM ends the process first (which still ends by that signal).
class RuntimeFolder {
 public:
  RuntimeFolder();
  ~RuntimeFolder();
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  // The folder made here; nothing when the environment already named one (or none could be made:
  // the toolkit then falls back as it would anyway).
  std::optional<std::filesystem::path> made_;
  // Removes the folder made here when a signal ends the process.
  std::optional<CleanupOnSignals> removedOnSignals_;
};

}  // namespace vt
