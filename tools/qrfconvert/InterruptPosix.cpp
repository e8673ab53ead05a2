// Signals on POSIX systems. The handler only stores into a lock-free atomic, the one thing a handler may
// safely do.
#include "Interrupt.h"

#include <csignal>

namespace qrfconvert {
namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

extern "C" void OnStopRequest(int)
{
    stopRequested.store(true, std::memory_order_relaxed);
}

void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Blocking calls resume after the handler: the flag is read between files, not by interrupting I/O.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// A signal the caller chose to ignore stays ignored (nohup ignores SIGHUP, a shell's background job SIGINT).
bool IgnoredByCaller(int signal)
{
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

const std::atomic<bool>& InstallInterruptHandler()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        if (!IgnoredByCaller(signal))
            Handle(signal, OnStopRequest);
    // A write to a closed pipe fails with EPIPE instead, a write past the file-size limit with EFBIG: both
    // become reasons in the report rather than a run killed in the middle.
    Handle(SIGPIPE, SIG_IGN);
    Handle(SIGXFSZ, SIG_IGN);
    return stopRequested;
}

} // namespace qrfconvert
