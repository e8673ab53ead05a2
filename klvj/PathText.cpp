// Path and text conversion; see PathText.h.
#include "PathText.h"

#include "EscapedName.h"

#include <QDir>
#include <QFile>

namespace klvj {

std::filesystem::path ToFsPath(const QString& text)
{
#ifdef _WIN32
    return std::filesystem::path(text.toStdWString());
#else
    // The file system's own encoding (UTF-8 here), the same Qt uses for its file names.
    return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

QString ToText(const std::filesystem::path& path)
{
#ifdef _WIN32
    // A folder typed or chosen with / joined with a name by the file system's \ would show both.
    return QDir::toNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path.native())));
#endif
}

QString DisplayText(const std::filesystem::path& path)
{
#ifdef _WIN32
    return ToText(path);
#else
    return QString::fromUtf8(batch::ForTerminal(path.native(), batch::EscapeStyle::Posix));
#endif
}

QString ExpandFolderText(const QString& text)
{
    // Spaces are kept: they may be part of a folder's name.
    if (text.isEmpty())
        return {};
    QString expanded = text;
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")) ||
        text.startsWith(QStringLiteral("~\\")))
        expanded = QDir::homePath() + text.mid(1);
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(expanded)));
}

} // namespace klvj
