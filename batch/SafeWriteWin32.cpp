// The safe write on Windows: a named temporary created exclusively (CREATE_NEW) and opened without sharing,
// so that no other process can open or delete it while its writer lives; RemoveIfStale's delete fails with
// a sharing violation on a live writer's file and succeeds on a dead one's. The final step is MoveFileExW:
// without overwrite it fails on an existing target instead of replacing it, with overwrite it replaces the
// target in one step. MOVEFILE_WRITE_THROUGH returns only when the move has reached the disk.
#include "LongPath.h"
#include "SafeWritePlatform.h"
#include "Win32Error.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <windows.h>

namespace fs = std::filesystem;

namespace batch {
namespace {

std::error_code LastError()
{
    return Win32ErrorCode(::GetLastError());
}

// FILETIME counts 100-nanosecond steps since 1601-01-01; the system clock counts from 1970-01-01.
constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;

FILETIME FileTimeOf(fs::file_time_type time)
{
    const auto sinceEpoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
    const int64_t ticks =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(sinceEpoch)
            .count() +
        kFileTimeOf1970;
    FILETIME ft{};
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return ft;
}

FileIdentity IdentityOfHandle(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info))
        return {};
    return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

} // namespace

struct StagedFile::Native {
    HANDLE handle = INVALID_HANDLE_VALUE;
    fs::path named; // empty once placed

    void Close()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
};

StagedFile::StagedFile(const fs::path& target, bool) : native_(std::make_unique<Native>())
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path name = TemporaryNameFor(target);
        // Share mode 0: while this handle is open nobody else opens, renames or deletes the file.
        const HANDLE h = ::CreateFileW(SystemName(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            openError_ = Win32ErrorCode(error);
            return;
        }
        native_->handle = h;
        native_->named = name;
        return;
    }
    openError_ = std::make_error_code(std::errc::file_exists);
}

StagedFile::~StagedFile()
{
    native_->Close();
    if (!native_->named.empty())
        ::DeleteFileW(SystemName(native_->named).c_str());
}

bool StagedFile::Unnamed() const
{
    return false; // Windows has no unnamed files
}

std::error_code StagedFile::Write(std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(native_->handle, bytes.data(), chunk, &written, nullptr))
            return LastError();
        if (written == 0)
            return std::make_error_code(std::errc::io_error);
        bytes = bytes.subspan(written);
    }
    return {};
}

FileIdentity StagedFile::Identity() const
{
    return native_->handle == INVALID_HANDLE_VALUE ? FileIdentity{} : IdentityOfHandle(native_->handle);
}

std::error_code StagedFile::SetModificationTime(fs::file_time_type time)
{
    // FILETIME keeps 100 ns, what NTFS stores (FAT keeps 2 s and rounds on its own).
    const FILETIME ft = FileTimeOf(time);
    return ::SetFileTime(native_->handle, nullptr, nullptr, &ft) ? std::error_code{} : LastError();
}

std::error_code StagedFile::KeepPermissionsOf(const fs::path&)
{
    // Windows files carry access lists inherited from the folder, not permission bits: a new file in the
    // same folder gets what the replaced one had by default.
    return {};
}

PlaceStatus StagedFile::Place(const fs::path& target, bool overwrite, std::error_code& ec, bool& placedAnyway)
{
    placedAnyway = false;
    // The bytes reach the disk before the name does: after a power loss the target is old or whole.
    if (!::FlushFileBuffers(native_->handle)) {
        ec = LastError();
        return PlaceStatus::NotFlushed;
    }
    // A file open without sharing cannot be moved; the moment between closing and moving is the one in
    // which another run's cleaner could take it for a dead writer's, and then the move fails cleanly.
    native_->Close();
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(SystemName(native_->named).c_str(), SystemName(target).c_str(), flags)) {
        native_->named.clear();
        return PlaceStatus::Placed;
    }
    const DWORD error = ::GetLastError();
    if (!overwrite && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return PlaceStatus::TargetExists;
    ec = Win32ErrorCode(error);
    return PlaceStatus::Failed;
}

fs::file_time_type ModificationTimeOf(const fs::path& path, std::error_code& ec)
{
    // The runtime's stat keeps whole seconds only; the file system keeps 100 ns.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(SystemName(path).c_str(), GetFileExInfoStandard, &data)) {
        ec = LastError();
        return fs::file_time_type::min();
    }
    ec.clear();
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime) -
        kFileTimeOf1970;
    const std::chrono::sys_time<std::chrono::nanoseconds> sys{std::chrono::nanoseconds(ticks * 100)};
    return std::chrono::file_clock::from_sys(sys);
}

bool RemoveIfStale(const fs::path& path)
{
    const std::wstring name = SystemName(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    // A live writer holds the file without sharing: the delete then fails with a sharing violation.
    return ::DeleteFileW(name.c_str()) != 0;
}

std::error_code ReadBackFromDisk(const fs::path& path, std::vector<uint8_t>& bytes, FileIdentity& identity)
{
    // Windows drops no single file from its cache on request; the read may come from memory.
    const HANDLE h = ::CreateFileW(SystemName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    std::error_code ec;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h, &size)) {
        ec = LastError();
    } else {
        identity = IdentityOfHandle(h);
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t got = 0;
        while (got < bytes.size()) {
            DWORD n = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 30));
            if (!::ReadFile(h, bytes.data() + got, chunk, &n, nullptr)) {
                ec = LastError();
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        bytes.resize(got);
    }
    ::CloseHandle(h);
    return ec;
}

bool RemoveIfSame(const fs::path& path, const FileIdentity& identity)
{
    const HANDLE h = ::CreateFileW(SystemName(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool removed = false;
    if (IdentityOfHandle(h) == identity) {
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        removed = ::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose) != 0;
    }
    ::CloseHandle(h);
    return removed;
}

} // namespace batch
