// The causes of system errors in the program's words; see SystemErrorText.h.
#include "SystemErrorText.h"

#include "StringTable.h"

#include <cerrno>

#ifdef _WIN32
#include "Win32Error.h"
#endif

namespace klvj {
namespace {

struct Cause {
    std::errc condition;
    int id; // in the string table
};

// Compared as portable conditions, so that Linux's errno values and Windows' error numbers (through
// batch::Win32ErrorCode) meet in one table.
constexpr Cause kCauses[] = {
    {std::errc::permission_denied, 300},
    {std::errc::operation_not_permitted, 300},
    {std::errc::no_such_file_or_directory, 301},
    {std::errc::read_only_file_system, 302},
    {std::errc::io_error, 303},
    {std::errc::no_space_on_device, 304},
    {std::errc::filename_too_long, 306},
    {std::errc::too_many_files_open, 307},
    {std::errc::too_many_files_open_in_system, 307},
    {std::errc::too_many_symbolic_link_levels, 308},
    {std::errc::not_a_directory, 309},
};
constexpr int kQuotaExceeded = 305;

// A user's quota has no portable condition (EDQUOT is POSIX only; Windows reports it as a full disk).
bool IsQuotaExceeded([[maybe_unused]] const std::error_code& error)
{
#ifdef EDQUOT
    const std::error_condition condition = error.default_error_condition();
    return condition.category() == std::generic_category() && condition.value() == EDQUOT;
#else
    return false;
#endif
}

} // namespace

QString SystemErrorText(const std::error_code& error, Language language)
{
    std::error_code code = error;
#ifdef _WIN32
    // A Windows error number that has not been mapped yet.
    if (code.category() == std::system_category())
        code = batch::Win32ErrorCode(static_cast<unsigned long>(code.value()));
#endif
    if (IsQuotaExceeded(code))
        return LoadStr(kQuotaExceeded, language);
    for (const Cause& cause : kCauses)
        if (code == cause.condition)
            return LoadStr(cause.id, language);
    return QString::fromLocal8Bit(code.message());
}

QString SystemErrorText(const std::error_code& error)
{
    return SystemErrorText(error, TextLanguage());
}

} // namespace klvj
