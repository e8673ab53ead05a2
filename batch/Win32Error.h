// Windows error numbers (GetLastError) as the portable error conditions, so that reasons read as on other
// systems ("No such file or directory", "Permission denied", "No space left on device", "Read-only file
// system", "Input/output error") and front ends can word the common causes themselves; others keep their
// number in the system category.
#ifndef KLV_BATCH_WIN32ERROR_H
#define KLV_BATCH_WIN32ERROR_H

#include <system_error>

namespace batch {

std::error_code Win32ErrorCode(unsigned long error);

} // namespace batch

#endif
