// Ctrl-C: the first SIGINT asks the run to stop starting files; conversions under way finish.
#ifndef QRFCONVERT_INTERRUPT_H
#define QRFCONVERT_INTERRUPT_H

#include <atomic>

namespace qrfconvert {

// Installs the SIGINT (and SIGTERM) handler; returns the flag it raises.
const std::atomic<bool>& InstallInterruptHandler();

} // namespace qrfconvert

#endif
