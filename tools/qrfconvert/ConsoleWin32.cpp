// The console on Windows: the UTF-16 command line converted to UTF-8, output in UTF-8, and the progress bar
// only where the console processes escape sequences (Windows 10 and later); elsewhere plain lines.
#include "Console.h"

#include <windows.h>

#include <shellapi.h>

namespace qrfconvert {
namespace {

std::string Utf8Of(const wchar_t* text)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string out(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

} // namespace

std::vector<std::string> CommandLineUtf8(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(Utf8Of(wide[i]));
    ::LocalFree(wide);
    return args;
}

ErrorConsole PrepareErrorConsole()
{
    // Every text qrfconvert prints is UTF-8, names included.
    ::SetConsoleOutputCP(CP_UTF8);
    ErrorConsole console;
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (error == INVALID_HANDLE_VALUE || error == nullptr || !::GetConsoleMode(error, &mode))
        return console; // a file or a pipe
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
        !::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return console; // a console without escape sequences: plain lines
    console.bar = true;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(error, &info))
        console.width = info.srWindow.Right - info.srWindow.Left + 1;
    return console;
}

} // namespace qrfconvert
