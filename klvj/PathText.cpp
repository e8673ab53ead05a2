// Path and text conversion; see PathText.h.
#include "PathText.h"

#include "EscapedName.h"
#include "Utf8Path.h"

#include <QDir>
#include <QFile>

#include <string>
#include <system_error>

namespace klvj {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of an escaped text: the escapes batch::ForTerminal writes, read back.
std::string Unescape(const QByteArray& text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        if (c == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = HexValue(text[i + 2]), low = HexValue(text[i + 3]);
            // A NUL cannot be part of a name: "\x00" stays as typed, and the folder is then not found.
            if (high >= 0 && low >= 0 && (high | low) != 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        bytes += c;
    }
    return bytes;
}
#endif

} // namespace

QString DisplayText(const fs::path& path)
{
#ifdef _WIN32
    // A folder typed or chosen with / joined with a name by the file system's \ would show both.
    return QDir::toNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QString::fromUtf8(batch::ForTerminal(path.native(), batch::EscapeStyle::Posix));
#endif
}

fs::path ToFsPath(const QString& text)
{
#ifdef _WIN32
    return fs::path(text.toStdWString());
#else
    return fs::path(Unescape(text.toUtf8()));
#endif
}

QByteArray PathBytes(const fs::path& path)
{
#ifdef _WIN32
    return QByteArray::fromStdString(batch::Utf8FromPath(path));
#else
    return QByteArray::fromStdString(path.native());
#endif
}

fs::path PathFromBytes(const QByteArray& bytes)
{
#ifdef _WIN32
    return batch::PathFromUtf8(bytes.toStdString());
#else
    return fs::path(bytes.toStdString());
#endif
}

fs::path LocalPathOfUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
#ifdef _WIN32
    return fs::path(url.toLocalFile().toStdWString());
#else
    // The path's percent-escapes are the name's bytes, whatever their encoding.
    return fs::path(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
#endif
}

QUrl UrlOfLocalPath(const fs::path& path)
{
#ifdef _WIN32
    return QUrl::fromLocalFile(QString::fromStdWString(path.native()));
#else
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/"),
                             QUrl::TolerantMode);
#endif
}

QString QtReachableFolder(const fs::path& path)
{
    for (fs::path folder = path; !folder.empty(); folder = folder.parent_path()) {
        std::error_code ec;
#ifdef _WIN32
        if (fs::is_directory(folder, ec))
            return QString::fromStdWString(folder.native());
#else
        if (batch::IsUtf8(folder.native()) && fs::is_directory(folder, ec))
            return QFile::decodeName(QByteArray::fromStdString(folder.native()));
#endif
        if (folder == folder.parent_path())
            break;
    }
    return {};
}

fs::path CleanFolder(const fs::path& path)
{
    fs::path clean = path.lexically_normal();
    if (!clean.has_filename() && clean.has_relative_path())
        clean = clean.parent_path();
    return clean;
}

QString ExpandFolderText(const QString& text)
{
    // Spaces are kept: they may be part of a folder's name.
    if (text.isEmpty())
        return {};
    QString expanded = text;
#ifdef _WIN32
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")) ||
        text.startsWith(QStringLiteral("~\\")))
        expanded = QDir::homePath() + text.mid(1);
#else
    // A backslash after "~" starts an escape here, not a folder.
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/"))) {
        // The home folder's own bytes, escaped as the field shows every path.
        const QByteArray home =
            qEnvironmentVariableIsEmpty("HOME") ? QFile::encodeName(QDir::homePath()) : qgetenv("HOME");
        expanded = DisplayText(fs::path(home.toStdString())) + text.mid(1);
    }
#endif
    // An escaped name holds no '/' and no '.' of its own, so tidying the text tidies the path.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(expanded)));
}

} // namespace klvj
