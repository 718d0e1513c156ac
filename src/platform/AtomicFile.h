#pragma once

#include <filesystem>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/WriteOutcome.h"

namespace vt {

struct AtomicWrite {
  // Readable and writable by the owner only (mode 0600, set before anything is written), for
  // files that hold secrets; otherwise the usual mode for new files.
  bool ownerOnly = true;
  // Flushed to the disk, with the rename, before returning.
  bool durable = true;
  // A symbolic link at the file's name is written through: its target gets the new bytes, in
  // the target's folder, and the link stays. Otherwise the new file takes the link's place.
  bool throughLinks = false;
};

// A new version of a file, all or nothing: the bytes go into a new temporary file in the same
// folder, which commit() renames over the file, so no reader ever sees a mix of old and new
// bytes. Until then the old file stays as it was; a version that is not committed is removed
// when the object goes. Only a regular file is ever replaced: a folder, a pipe or a device at
// the name is refused before anything is written.
class AtomicFile {
 public:
  explicit AtomicFile(const std::filesystem::path& file, AtomicWrite how = {});
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Whether the new version could be started, and why not.
  const WriteOutcome& opened() const { return opened_; }
  // Where the new version's bytes go while it is open.
  std::streambuf& buffer();
  // Puts the new version in the file's place: written when every byte reached it, otherwise why
  // not, in the system's words ("No space left on device"), and the old file stays.
  WriteOutcome commit();

 private:
  class Buffer;

  std::filesystem::path target_;
  AtomicWrite how_;
  FileDescriptor fd_;
  std::string temporary_;  // removed when the object goes, unless renamed into place
  std::unique_ptr<Buffer> buffer_;
  WriteOutcome opened_;
};

// Replaces the file with the bytes through an AtomicFile. When any step fails the outcome says
// why; the old file is then left as it was and no temporary file remains.
WriteOutcome writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                 AtomicWrite how = {});

}  // namespace vt
