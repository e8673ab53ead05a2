// klvj's command line; see CommandLine.h.
#include "CommandLine.h"

#include "KlvVersion.h"

#include "PathText.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <system_error>

namespace klvj {
namespace {

constexpr const char* kUsage =
    "Usage: klvj [--help | --version] [--lang ja|en] [SOURCE [DESTINATION]]\n"
    "\n"
    "The desktop converter for raw files of the ZYL T7100C and ZYL T7700C, in Japanese or English.\n"
    "Name the folder that holds the cameras' .tif raw files and the folder for the QRF files, then\n"
    "convert: every .tif file of the source folder becomes a .QRF file of the same base name in the\n"
    "destination folder. Files that could not be converted are listed at the end. The two folders, the\n"
    "options of the Convert menu and the language are kept in ~/.config/KLV.INI, or in klvj.INI beside\n"
    "the program where that file exists (a portable copy). One instance runs per user: starting it again\n"
    "brings the running window to the front. F1 shows the help page.\n"
    "\n"
    "SOURCE and DESTINATION fill the two folder fields in place of the remembered ones (DESTINATION\n"
    "defaults to SOURCE); a relative path is taken from the current folder.\n"
    "\n"
    "Options:\n"
    "      --lang ja|en  the interface in Japanese (the default) or English, kept for the next start\n"
    "                    (the Language menu switches it too)\n"
    "  -h, --help        show this text and exit\n"
    "      --version     show the version and exit\n";

// Qt's own options, which QApplication takes from the command line (those with a value first).
bool IsQtOption(const char* argument, bool& takesValue)
{
    // Matched by exact name once the dashes are stripped; each of these takes the argument that
    // follows it as its value.
    static constexpr const char* kWithValue[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin",      "style",   "stylesheet", "display",
        "geometry", "qwindowgeometry",    "qwindowtitle",  "qwindowicon", "session", "name",       "title"};
    static constexpr const char* kFlags[] = {"reverse", "nograb", "dograb", "sync"};
    // One dash or two are accepted, so "-style" and "--style" both give "style"; the caller only
    // passes arguments that start with '-' and have a second character.
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    for (const char* option : kWithValue)
        if (std::strcmp(name, option) == 0)
            return takesValue = true;
    for (const char* option : kFlags)
        if (std::strcmp(name, option) == 0) {
            takesValue = false;
            return true;
        }
    return false;
}

} // namespace

// Arguments are read from left to right, and the first --help, --version or mistake ends the walk
// with an exit code. Later arguments are never looked at, so "klvj --bogus --help" fails with 2
// and prints no usage.
CommandLine ParseCommandLine(int argc, char* argv[], std::FILE* out, std::FILE* err)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        bool takesValue = false;
        // A plain word, a lone "-" and every argument after "--" count as folders.
        if (optionsEnded || a[0] != '-' || a[1] == '\0') {
            line.folders.emplace_back(a);
        } else if (std::strcmp(a, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kUsage, out);
            line.exitCode = 0;
            return line;
        } else if (std::strcmp(a, "--version") == 0) {
            std::fputs("klvj " KLV_VERSION "\n", out);
            line.exitCode = 0;
            return line;
        } else if (std::strcmp(a, "--lang") == 0 || std::strncmp(a, "--lang=", 7) == 0) {
            // For "--lang" a[6] is the terminating null, so the code is taken from the next
            // argument, which is then skipped; for "--lang=en" it is what follows '='. A "--lang"
            // at the very end leaves code null.
            const char* code = a[6] == '=' ? a + 7 : i + 1 < argc ? argv[++i] : nullptr;
            line.language = code ? LanguageFromCode(code) : std::nullopt;
            if (!line.language) {
                // The three %s pieces add " (not 'fr')" only when a code was given, so a bare
                // "--lang" at the end prints just the first sentence.
                std::fprintf(err, "klvj: --lang takes ja or en%s%s%s\nTry 'klvj --help' for the options.\n",
                             code ? " (not '" : "", code ? code : "", code ? "')" : "");
                line.exitCode = 2;
                return line;
            }
        } else if (IsQtOption(a, takesValue)) {
            // Skipping the value keeps it out of the folders; if the option is last, i passes argc
            // and the loop simply ends.
            i += takesValue ? 1 : 0;
        } else {
            std::fprintf(err, "klvj: unknown option '%s'\nTry 'klvj --help' for the options.\n", a);
            line.exitCode = 2;
            return line;
        }
    }
    // Checked only after the loop, so an option mistake anywhere wins over this one; the third
    // folder is the one named, and the folders are still returned with the exit code.
    if (line.folders.size() > 2) {
        std::fprintf(err,
                     "klvj: too many arguments ('%s'): give at most a source and a destination folder\n"
                     "Try 'klvj --help' for the usage.\n",
                     line.folders[2].c_str());
        line.exitCode = 2;
    }
    return line;
}

std::filesystem::path FolderArgument(const std::string& argument)
{
#ifdef _WIN32
    // The arguments come in the system's code page; Qt's decoding of file names reads them in it.
    const std::filesystem::path given(QFile::decodeName(QByteArray::fromStdString(argument)).toStdWString());
#else
    const std::filesystem::path given(argument);
#endif
    std::error_code ec;
    // The path is made absolute against the current folder; if that fails, the path as given is
    // used instead.
    const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
    return CleanFolder(ec ? given : absolute);
}

} // namespace klvj
