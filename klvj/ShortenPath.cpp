// Path shortening for labels and lists; see ShortenPath.h.
#include "ShortenPath.h"

#include <QStringList>

namespace klvj {
namespace {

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

} // namespace

QString ShortenPath(const QString& path, const QFontMetrics& metrics, int maxWidth)
{
    if (metrics.horizontalAdvance(path) <= maxWidth)
        return path;

    const qsizetype rootLength = RootLength(path);
    const QString root = path.left(rootLength);
    // The separator style of the path is kept in what is put back.
    qsizetype lastSeparator = path.size() - 1;
    while (lastSeparator >= rootLength && !IsSeparator(path[lastSeparator]))
        --lastSeparator;
    if (lastSeparator < rootLength) // no folder between the root and the name: the name itself gives way
        return metrics.elidedText(path, Qt::ElideMiddle, maxWidth);
    const QChar separator = path[lastSeparator];
    const QString name = path.mid(lastSeparator + 1);
    QStringList folders;
    for (const QString& folder : path.mid(rootLength, lastSeparator - rootLength).split(separator))
        if (!folder.isEmpty())
            folders << folder;
    if (folders.isEmpty())
        return metrics.elidedText(path, Qt::ElideMiddle, maxWidth);

    const QString ellipsis = QStringLiteral("...");
    QString candidate;
    while (!folders.isEmpty()) {
        folders.removeFirst();
        QStringList parts{ellipsis};
        parts << folders << name;
        candidate = root + parts.join(separator);
        if (metrics.horizontalAdvance(candidate) <= maxWidth)
            return candidate;
    }
    // Even root + ".../" + name is too wide: the name itself gives way in its middle, so that its start
    // and its extension still show and nothing is cut off at the edge.
    return metrics.elidedText(candidate, Qt::ElideMiddle, maxWidth);
}

} // namespace klvj
