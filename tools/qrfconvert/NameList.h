// Lists of file names for job runners (--files-from, --missing): one name a line, or NUL-terminated as
// `find -print0` writes them. Names are bytes: never decoded or re-encoded on the way (on Windows the
// list is taken as UTF-8, the form in which the system's UTF-16 names are written to it).
#ifndef QRFCONVERT_NAMELIST_H
#define QRFCONVERT_NAMELIST_H

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace qrfconvert {

// Reads the names of `from` ("-": standard input). Lines end with '\n' (a '\r' before it is dropped, as a
// list written on Windows has it) or, with nul, with a NUL byte; empty names are left out. On failure
// returns false and says why in error.
bool ReadNameList(const std::filesystem::path& from, bool nul, std::vector<std::string>& names,
                  std::string& error);

// The path a listed name stands for.
std::filesystem::path PathFromListName(const std::string& name);
// The name a path is listed as (the bytes a report's input gives).
std::string ListNameOf(const std::filesystem::path& path);

// Writes names as ReadNameList reads them. False when a name cannot be written so (a line break in a name
// of a line-separated list: use NUL separators).
bool WriteNameList(std::ostream& out, const std::vector<std::string>& names, bool nul, std::string& error);

} // namespace qrfconvert

#endif
