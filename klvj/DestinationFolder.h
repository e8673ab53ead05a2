// The destination folder made ready before a conversion starts, so that a folder that cannot take the
// outputs stops the run with one message instead of failing every file after converting it.
#ifndef KLVJ_DESTINATIONFOLDER_H
#define KLVJ_DESTINATIONFOLDER_H

#include <QString>

#include <filesystem>

namespace klvj {

// Creates folder with its parents when it does not exist, then proves that a file can be created in it.
// Returns an empty text when the folder is ready, otherwise the message for the user.
QString PrepareDestination(const std::filesystem::path& folder);

} // namespace klvj

#endif
