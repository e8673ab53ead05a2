// Between the paths of the file system (std::filesystem, used by batch/) and the texts of the windows.
#ifndef KLVJ_PATHTEXT_H
#define KLVJ_PATHTEXT_H

#include <QString>

#include <filesystem>

namespace klvj {

// The path of a folder text as typed or chosen (file names keep the bytes the file system has).
std::filesystem::path ToFsPath(const QString& text);

// The text of a path, in native separators, for display and for the edits.
QString ToText(const std::filesystem::path& path);

} // namespace klvj

#endif
