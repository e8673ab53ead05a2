// klvj's command line, read before Qt starts, so that --help, --version and a mistake work (and say so)
// without a display: [--help | --version] [--lang ja|en] [SOURCE [DESTINATION]], and Qt's own options.
#ifndef KLVJ_COMMANDLINE_H
#define KLVJ_COMMANDLINE_H

#include "Language.h"

#include <QString>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace klvj {

struct CommandLine {
    std::optional<int>
        exitCode; // set when the program ends here: 0 after --help or --version, 2 on a mistake
    std::vector<std::string> folders; // SOURCE and DESTINATION as given
    std::optional<Language> language; // --lang, in place of the remembered one
};

// Writes the usage or the version to out and a mistake (naming the unknown option) to err.
CommandLine ParseCommandLine(int argc, char* argv[], std::FILE* out, std::FILE* err);

// A folder named on the command line, with the bytes it was given in (a name that is not UTF-8 included):
// a relative one taken from the current folder.
std::filesystem::path FolderArgument(const std::string& argument);

} // namespace klvj

#endif
