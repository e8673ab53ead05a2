// Between the paths of the file system (std::filesystem, used by batch/) and the texts of the windows. A
// path keeps the bytes the file system gave it all the way through the program: the fields show it in its
// escaped form (DisplayText), and the text of a field reads back as exactly those bytes (ToFsPath), so that
// a folder whose name is not UTF-8 (Shift-JIS from an old card or a Windows archive) can be named, kept
// and converted like any other.
#ifndef KLVJ_PATHTEXT_H
#define KLVJ_PATHTEXT_H

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <filesystem>

namespace klvj {

// The text of a path for people to read and to edit (the folder fields, progress, failure list, saved
// report, messages): bytes that are not UTF-8, control characters and the backslash are written as escapes
// \xHH (the backslash as \\), so that the text is valid UTF-8, every name shows differently and a name
// cannot break a line of the report. On Windows, where names are UTF-16, the path in native separators.
QString DisplayText(const std::filesystem::path& path);

// The path a text names, the inverse of DisplayText: \xHH is the byte HH (00 excepted) and \\ a backslash;
// a backslash before anything else stays as it is, so that a typed name needs no escapes of its own.
std::filesystem::path ToFsPath(const QString& text);

// The path's bytes as the settings file keeps them (UTF-8 on Windows), and back.
QByteArray PathBytes(const std::filesystem::path& path);
std::filesystem::path PathFromBytes(const QByteArray& bytes);

// A local file named by a URL (dropped items, a native file dialog's choice) with the bytes its
// percent-escapes give, and the URL of a local path; QUrl::toLocalFile and fromLocalFile go through text,
// which loses the bytes of a name that is not UTF-8.
std::filesystem::path LocalPathOfUrl(const QUrl& url);
QUrl UrlOfLocalPath(const std::filesystem::path& path);

// The nearest folder at or above path that Qt's own file dialogs can open (its name valid UTF-8 and
// there), as text Qt takes; empty when there is none.
QString QtReachableFolder(const std::filesystem::path& path);

// A folder path made tidy: "." and ".." resolved in the text and no trailing separator (a root keeps its).
std::filesystem::path CleanFolder(const std::filesystem::path& path);

// A folder as the user typed it: a leading "~" is the home folder, separators and "." / ".." are tidied.
// A relative text stays relative (the caller refuses it); an empty text stays empty.
QString ExpandFolderText(const QString& text);

} // namespace klvj

#endif
