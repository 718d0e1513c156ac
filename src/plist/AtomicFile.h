#pragma once

#include <filesystem>
#include <string_view>

namespace vt {

// Replaces the file with the bytes, all or nothing: the bytes go into a new temporary file in the
// same folder, readable and writable by the owner only (mode 0600, set before anything is
// written, since settings files hold passwords), which is then renamed over the file. Returns
// false when any step fails; the old file is then left as it was and no temporary file remains.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace vt
