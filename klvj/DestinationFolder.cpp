// Making the destination folder ready; see DestinationFolder.h.
#include "DestinationFolder.h"

#include "FileQueries.h"
#ifdef _WIN32
#include "LongPath.h"
#endif
#include "PathText.h"
#include "StringTable.h"

#include <QCoreApplication>

#include <atomic>
#include <fstream>
#include <string>
#include <system_error>

namespace klvj {

namespace fs = std::filesystem;

QString PrepareDestination(const fs::path& folder)
{
    // The folder's own bytes all the way: Qt's file classes would read its name as text.
    const QString shown = DisplayText(folder);
    std::error_code ec;
    if (!fs::is_directory(batch::StatusOf(folder, ec))) {
        batch::CreateFolders(folder, ec);
        if (ec)
            return LoadStr(26).arg(shown);
    }
    // Permission bits do not tell everything (a read-only mount, root, access lists): a real file does. The
    // name is the program's and unique to this moment, so that it meets no file of the user's.
    static std::atomic<unsigned> probes{0};
    const fs::path probe = folder / (".klvj-probe-" + std::to_string(QCoreApplication::applicationPid()) +
                                     "-" + std::to_string(probes++));
    bool written;
    {
#ifdef _WIN32
        std::ofstream file(fs::path(batch::SystemName(probe)), std::ios::binary | std::ios::trunc);
#else
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
#endif
        written = file.is_open();
    }
    if (!written)
        return LoadStr(27).arg(shown);
#ifdef _WIN32
    fs::remove(fs::path(batch::SystemName(probe)), ec);
#else
    fs::remove(probe, ec);
#endif
    return {};
}

} // namespace klvj
