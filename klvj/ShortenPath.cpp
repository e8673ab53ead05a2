// Path shortening for labels and lists; see ShortenPath.h.
#include "ShortenPath.h"

#include <QStringList>

namespace klvj {
namespace {

const QString kEllipsis = QStringLiteral("...");

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Length of the root at the start of path: "C:\" or "C:", "\\server\share\", "/" or nothing.
qsizetype RootLength(const QString& path)
{
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter())
        return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        qsizetype at = 2;
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !IsSeparator(path[at]))
                ++at;
            if (at < path.size())
                ++at; // the separator belongs to the root
        }
        return at;
    }
    return !path.isEmpty() && IsSeparator(path[0]) ? 1 : 0;
}

// A path taken apart: root, the folders between it and the name, the name, and the separator the path
// uses (kept in what is put back).
struct PathParts {
    QString root;
    QStringList folders;
    QString name;
    QChar separator = u'/';
};

PathParts Split(const QString& path)
{
    PathParts parts;
    const qsizetype rootLength = RootLength(path);
    parts.root = path.left(rootLength);
    qsizetype lastSeparator = path.size() - 1;
    while (lastSeparator >= rootLength && !IsSeparator(path[lastSeparator]))
        --lastSeparator;
    if (lastSeparator < rootLength) {
        parts.name = path.mid(rootLength);
        return parts;
    }
    parts.separator = path[lastSeparator];
    parts.name = path.mid(lastSeparator + 1);
    for (const QString& folder : path.mid(rootLength, lastSeparator - rootLength).split(parts.separator))
        if (!folder.isEmpty())
            parts.folders << folder;
    return parts;
}

// root + "..." + the folders from `kept` on + name.
QString Joined(const PathParts& parts, qsizetype kept)
{
    QStringList pieces{kEllipsis};
    pieces << parts.folders.mid(kept) << parts.name;
    return parts.root + pieces.join(parts.separator);
}

} // namespace

QString ShortestPathForm(const QString& path)
{
    const PathParts parts = Split(path);
    return parts.folders.isEmpty() ? path : Joined(parts, parts.folders.size());
}

QString ShortenPath(const QString& path, const QFontMetrics& metrics, int maxWidth)
{
    if (metrics.horizontalAdvance(path) <= maxWidth)
        return path;
    const PathParts parts = Split(path);
    // No folder between the root and the name: the name itself gives way.
    if (parts.folders.isEmpty())
        return metrics.elidedText(path, Qt::ElideMiddle, maxWidth);
    // The folders give way first, the first folder first, so that the name stays whole while any can.
    for (qsizetype kept = 1; kept <= parts.folders.size(); ++kept) {
        const QString candidate = Joined(parts, kept);
        if (metrics.horizontalAdvance(candidate) <= maxWidth)
            return candidate;
    }
    // Even root + ".../" + name is too wide: the name itself gives way in its middle, so that its start
    // and its extension still show and nothing is cut off at the edge.
    return metrics.elidedText(Joined(parts, parts.folders.size()), Qt::ElideMiddle, maxWidth);
}

} // namespace klvj
