// Console events on Windows, with the same meaning as the signals elsewhere: Ctrl-C, Ctrl-Break and closing
// the console window ask the run to stop (no new file starts, the conversions under way finish, exit 130).
// The handler runs on a thread of its own and only stores into a lock-free atomic.
#include "Interrupt.h"

#include <windows.h>

namespace qrfconvert {
namespace {

std::atomic<bool> stopRequested{false};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        stopRequested.store(true, std::memory_order_relaxed);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Returning ends the process at once; waiting here gives the running files the few seconds
        // Windows allows, and the process ends earlier when main returns.
        stopRequested.store(true, std::memory_order_relaxed);
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

const std::atomic<bool>& InstallInterruptHandler()
{
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return stopRequested;
}

} // namespace qrfconvert
