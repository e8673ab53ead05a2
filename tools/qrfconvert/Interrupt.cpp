// The signal handler only stores into a lock-free atomic, the one thing a handler may safely do.
#include "Interrupt.h"

#include <csignal>

namespace qrfconvert {
namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

extern "C" void OnInterrupt(int)
{
    stopRequested.store(true, std::memory_order_relaxed);
}

} // namespace

const std::atomic<bool>& InstallInterruptHandler()
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    return stopRequested;
}

} // namespace qrfconvert
