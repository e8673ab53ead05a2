// klvj.exe is a GUI-subsystem program: Windows gives it no console, so what it prints for --help,
// --version or a wrong option would go nowhere when it is started from a command prompt. Before main()
// runs, a start with an option ("-...") attaches to the console of the program that started it and points
// the standard streams there. Streams that the caller redirected (to a file or a pipe) are left as they
// are. Started from Explorer or the Start menu, or without options, klvj stays without a console.
// Linked into klvj.exe only (not into the tests).
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace {

bool HasOption()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr)
        return false;
    bool option = false;
    for (int i = 1; i < argc && !option; ++i)
        option = argv[i][0] == L'-';
    LocalFree(argv);
    return option;
}

// A handle that the starting program gave us on purpose (a file, a pipe, a console).
bool IsUsable(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

struct AttachParentConsole {
    AttachParentConsole()
    {
        // Looked at before attaching: attaching may fill in the handles without the C runtime's streams
        // following them.
        const bool outputGiven = IsUsable(STD_OUTPUT_HANDLE);
        const bool errorGiven = IsUsable(STD_ERROR_HANDLE);
        if ((outputGiven && errorGiven) || !HasOption() || !AttachConsole(ATTACH_PARENT_PROCESS))
            return; // nothing to do, or started without a console to print on
        if (!errorGiven && std::freopen("CONOUT$", "w", stderr) != nullptr)
            std::setvbuf(stderr, nullptr, _IONBF, 0);
        if (!outputGiven && std::freopen("CONOUT$", "w", stdout) != nullptr) {
            std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
            // The prompt has already come back (a command prompt does not wait for a GUI program): the
            // text starts on a line of its own.
            std::fputs("\n", stdout);
        }
    }
};

const AttachParentConsole attachParentConsole;

} // namespace
