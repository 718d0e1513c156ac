#pragma once

#include <filesystem>
#include <string_view>

#include "platform/WriteOutcome.h"

namespace vt {

struct AtomicWrite {
  // Readable and writable by the owner only (mode 0600, set before anything is written), for
  // files that hold secrets; otherwise the usual mode for new files.
  bool ownerOnly = true;
  // Flushed to the disk, with the rename, before returning.
  bool durable = true;
};

// Replaces the file with the bytes, all or nothing: the bytes go into a new temporary file in the
// same folder, which is then renamed over the file, so no reader ever sees a mix of old and new
// bytes. When any step fails the outcome says why in the system's words ("Permission denied",
// "No space left on device"); the old file is then left as it was and no temporary file remains.
WriteOutcome writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                 AtomicWrite how = {});

}  // namespace vt
