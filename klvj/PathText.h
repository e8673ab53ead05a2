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

// The text of a path for people to read (progress, failure list, saved report): bytes that are not UTF-8
// (a name in Shift-JIS), control characters and the backslash are written as escapes \xHH (the backslash
// as \\), so that the text is valid UTF-8, every name shows differently and a name cannot break a line
// of the report.
QString DisplayText(const std::filesystem::path& path);

// A folder as the user typed it: a leading "~" is the home folder, separators and "." / ".." are tidied.
// A relative text stays relative (the caller refuses it); an empty text stays empty.
QString ExpandFolderText(const QString& text);

} // namespace klvj

#endif
