// Shortening a path for display: middle folders give way to an ellipsis until the text fits.
#ifndef KLVJ_SHORTENPATH_H
#define KLVJ_SHORTENPATH_H

#include <QFontMetrics>
#include <QString>

namespace klvj {

// path as it is when it fits into maxWidth pixels of metrics; otherwise the root (a drive "C:\", "/" or a
// share "\\server\share\") and the file name are kept and the folders between them are replaced, first
// folder first, by "...", until the text fits. When even root + ".../" + name is too wide, that text is
// shortened in its middle with an ellipsis to maxWidth, so that the name's start and extension show.
QString ShortenPath(const QString& path, const QFontMetrics& metrics, int maxWidth);

// The shortest form ShortenPath gives before the name itself must give way: root + ".../" + name (the
// path itself when it has no folder to drop).
QString ShortestPathForm(const QString& path);

} // namespace klvj

#endif
