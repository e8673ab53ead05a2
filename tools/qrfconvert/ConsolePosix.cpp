// The console on POSIX systems: arguments are bytes already (UTF-8 in any current locale), the terminal is
// asked for its width.
#include "Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace qrfconvert {

std::vector<std::string> CommandLineUtf8(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

ErrorConsole PrepareErrorConsole()
{
    ErrorConsole console;
    console.bar = ::isatty(STDERR_FILENO) == 1;
    winsize ws{};
    if (console.bar && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        console.width = ws.ws_col;
    return console;
}

} // namespace qrfconvert
