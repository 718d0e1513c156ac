#pragma once

#include <optional>
#include <string>

namespace vt {

// What both runs say of settings they cannot work with. The blank that ends the second message
// is part of it, as users know it.
inline constexpr const char* kRequiredOptionsMissing = "Required MySQL options are missing!";
inline constexpr const char* kLibraryFileMissing =
    "The specified Delicious Library file does not exist! ";

// The message for a database or titles-table name that holds a line break or another control
// character. Only a hand-edited settings file holds one; such a name would split a script
// statement over two lines or reach the server as a name nobody meant. Nothing when both
// names are usable. Both runs check it right after the settings they require.
std::optional<std::string> namesWithControlCharacters();

}  // namespace vt
