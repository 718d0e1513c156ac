#pragma once

#include <filesystem>
#include <optional>

namespace vt {

// The folder for the session's runtime files ($XDG_RUNTIME_DIR). A session started by cron or
// another scheduler has none, and the toolkit then warns on standard error at every start. When
// the environment names none, this makes a private one (owner only, under the temporary folder),
// names it in the environment, and removes it with everything in it when the object goes.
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
};

}  // namespace vt
