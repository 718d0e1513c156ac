#pragma once

#include <filesystem>

// The user's standard folders and the program's resources folder, as Linux desktops lay them
// out (XDG base directories).
namespace vt::Folders {

// $XDG_CONFIG_HOME, else ~/.config. Created (owner only) when it is missing, since the settings
// file is written into it. No home folder at all is an AbsentObjectError.
std::filesystem::path preferences();

// $XDG_DATA_HOME, else ~/.local/share. It need not exist.
std::filesystem::path applicationData();

// The user's documents folder (the XDG documents folder, ~/Documents by default). It need not
// exist.
std::filesystem::path documents();

// "Resources" in the parent of the executable's folder: beside bin/ in the build tree and in an
// installed tree alike. It need not exist.
std::filesystem::path resources();

// The user's home folder: $HOME, else the password database's entry. None is an
// AbsentObjectError.
std::filesystem::path home();

}  // namespace vt::Folders
