#pragma once
// Paths that scripts and connection strings write, for this file system. Scripts written for
// Windows separate folders with "\", which is a plain character in a Linux name: a "\" is read
// as a separator only where no name of the file system holds it.
#include <filesystem>
#include <string_view>

namespace pelmaris::core {

// The path as the file system has it. Between two "/" (or at either end), the longest run of
// "\"-joined pieces that names an existing entry as it stands is kept whole, so a folder named
// "bs\dir" stays one name; any other "\" is a separator ("out\new.txt" in the folder holding
// "out" is "out/new.txt"). A path without "\" is returned as given.
std::filesystem::path FileSystemPath(std::string_view utf8_path);
std::filesystem::path FileSystemPath(std::u16string_view path);

}  // namespace pelmaris::core
