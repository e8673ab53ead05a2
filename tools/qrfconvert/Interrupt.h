// How the run answers the system's signals: a request to stop (Ctrl-C, SIGTERM, a closed terminal's SIGHUP)
// starts no new file and lets the conversions under way finish; a closed standard output or error
// (SIGPIPE) or a file-size limit (SIGXFSZ) never ends the run: the write fails instead, which ends the
// report or fails that one file with its reason.
// InterruptPosix.cpp sets this up on POSIX systems; another system brings a file of its own.
#ifndef QRFCONVERT_INTERRUPT_H
#define QRFCONVERT_INTERRUPT_H

#include <atomic>

namespace qrfconvert {

// Installs the handlers; returns the flag a stop request raises.
const std::atomic<bool>& InstallInterruptHandler();

} // namespace qrfconvert

#endif
