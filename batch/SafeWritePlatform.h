// The operating system's part of the safe write: a file written where no one sees it, then put in place
// in one step. SafeWritePosix.cpp implements it for POSIX systems; another system brings a file of its own
// with the same declarations, and SafeWrite.cpp, which decides what is written when, stays as it is.
#ifndef KLV_BATCH_SAFEWRITEPLATFORM_H
#define KLV_BATCH_SAFEWRITEPLATFORM_H

#include "SafeWrite.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace batch {

enum class PlaceStatus {
    Placed,
    TargetExists, // without overwrite: something is at the target; the file was not placed
    NotFlushed,   // the file's flush to the disk failed (a delayed write error); it was not placed
    Failed,       // it could not be given the target's name, or only the folder's flush failed
};

// A new file in the target's folder. Unnamed where the system allows it (Linux: O_TMPFILE), so that a
// killed process leaves nothing behind; otherwise a named temporary (TemporaryNameFor) that its writer
// marks as alive (POSIX: an exclusive lock) for as long as it is open, so that RemoveIfStale can tell it
// from one whose writer died. Whatever is not placed is removed when the object goes.
class StagedFile {
public:
    // unnamedAllowed: false forces the named temporary (tests; file systems that refuse unnamed files
    // are detected without it).
    StagedFile(const std::filesystem::path& target, bool unnamedAllowed);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Set when the file could not be created; nothing else may be called then.
    std::error_code OpenError() const { return openError_; }
    // True when the file has no name until it is placed.
    bool Unnamed() const;

    std::error_code Write(std::span<const uint8_t> bytes);
    // Which file this is; the same before and after it is placed.
    FileIdentity Identity() const;
    std::error_code SetModificationTime(std::filesystem::file_time_type time);
    // Gives the file the permission bits of the regular file now at target, if there is one, so that a
    // replaced output keeps its mode.
    std::error_code KeepPermissionsOf(const std::filesystem::path& target);
    // Flushes the file to the disk, puts it at target and flushes the folder. Without overwrite an
    // existing target is never replaced, even one that appeared a moment ago (TargetExists). ec says why
    // on NotFlushed and Failed; after Failed the file is in place when only the folder's flush failed
    // (placedAnyway).
    PlaceStatus Place(const std::filesystem::path& target, bool overwrite, std::error_code& ec,
                      bool& placedAnyway);

private:
    struct Native;
    std::unique_ptr<Native> native_;
    std::error_code openError_;
};

// ".<target's name>.<12 hex digits>.klvtmp" in the target's folder; the name is cut to fit 255 bytes.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target);
// Whether a file name has the form TemporaryNameFor gives.
bool IsTemporaryName(const std::string& fileName);

// The modification time of the file at path to the precision the file system keeps (std::filesystem's
// own may round to whole seconds on some systems).
std::filesystem::file_time_type ModificationTimeOf(const std::filesystem::path& path, std::error_code& ec);

// Removes the named temporary at path when no live writer holds it; true when it was removed.
bool RemoveIfStale(const std::filesystem::path& path);

// Reads the whole file at path from the disk: its pages are dropped from the system's cache first where the
// system allows it (POSIX: posix_fadvise; the file must have been flushed, so that they are clean).
// identity receives the file's.
std::error_code ReadBackFromDisk(const std::filesystem::path& path, std::vector<uint8_t>& bytes,
                                 FileIdentity& identity);

// Removes the file at path only if it is the one identified; true when it was removed.
bool RemoveIfSame(const std::filesystem::path& path, const FileIdentity& identity);

} // namespace batch

#endif
