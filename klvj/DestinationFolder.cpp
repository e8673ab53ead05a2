// Making the destination folder ready; see DestinationFolder.h.
#include "DestinationFolder.h"

#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace klvj {

QString PrepareDestination(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return LoadStr(26).arg(shown);
    // Permission bits do not tell everything (a read-only mount, root, access lists): a real file does.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".klvj-XXXXXX")));
    if (!probe.open())
        return LoadStr(27).arg(shown);
    return {};
}

} // namespace klvj
