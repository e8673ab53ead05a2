// What qrfconvert needs of the system's console: the command line as UTF-8, and whether standard error is a
// terminal that shows the progress bar (escape sequences) and how wide it is. ConsolePosix.cpp and
// ConsoleWin32.cpp implement it.
#ifndef QRFCONVERT_CONSOLE_H
#define QRFCONVERT_CONSOLE_H

#include <string>
#include <vector>

namespace qrfconvert {

// The arguments as UTF-8, the program's name first. Windows hands main the arguments in the process's code
// page, which loses Japanese and accented names; there they are taken from the UTF-16 command line.
std::vector<std::string> CommandLineUtf8(int argc, char** argv);

struct ErrorConsole {
    bool bar = false; // a terminal that takes the bar's escape sequences; otherwise one plain line a file
    int width = 80;   // its columns
};

// Looks at standard error; on Windows also switches the console's output to UTF-8 and turns on its
// escape-sequence processing where the console has it.
ErrorConsole PrepareErrorConsole();

} // namespace qrfconvert

#endif
