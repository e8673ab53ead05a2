// Writing a file so that the target is either left as it was or replaced by a complete file, also across
// a crash or a power loss.
#ifndef KLV_BATCH_SAFEWRITE_H
#define KLV_BATCH_SAFEWRITE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace batch {

struct SafeWriteOptions {
    bool overwrite = true;                                           // false: an existing target is kept
    std::optional<std::filesystem::file_time_type> modificationTime; // set on the file before it appears
    bool namedTemporary = false; // true: a named temporary even where an unnamed file would do (tests)
};

enum class SafeWriteStatus { Written, TargetExists, Failed };

// Which file a name leads to (device and file number), to tell this run's output from one that another
// program put in its place.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct SafeWriteResult {
    SafeWriteStatus status;
    std::string reason;      // when Failed or TargetExists
    bool noSpace = false;    // when Failed: the disk or the user's quota is full
    FileIdentity placed{};   // when Written: the file now at the target
    std::error_code error{}; // when Failed: the system's cause, where it gave one
};

class StagedFile;

// The first half of a safe write: the bytes are in a file that no one sees yet, and Commit flushes it and
// puts it in place. Holding one costs an open file, not the bytes; the file is dropped if it is never
// committed. Lets a caller start on its next file while the disk flushes this one.
class StagedWrite {
public:
    StagedWrite(StagedWrite&&) noexcept;
    StagedWrite& operator=(StagedWrite&&) noexcept;
    ~StagedWrite();

    // False when staging already failed or found the target present: Commit then only reports that.
    bool Staged() const { return file_ != nullptr; }
    // Where the file goes (empty when staging failed).
    const std::filesystem::path& Target() const { return target_; }
    // The write's result: flushes the file to the disk, puts it at the target and flushes the folder,
    // unless staging already failed (or found the target present without overwrite). Call it once.
    SafeWriteResult Commit();

private:
    friend StagedWrite StageFileSafely(const std::filesystem::path&, std::span<const uint8_t>,
                                       const SafeWriteOptions&);
    explicit StagedWrite(SafeWriteResult early);
    StagedWrite(std::unique_ptr<StagedFile> file, std::filesystem::path target, bool overwrite);

    std::optional<SafeWriteResult> early_;
    std::unique_ptr<StagedFile> file_;
    std::filesystem::path target_;
    bool overwrite_ = true;
};

// Writes bytes into a file that no one sees yet (unnamed where the system allows it, else a named
// temporary beside the target), flushes it to the disk, puts it at the target in one step and flushes the
// folder. The target is never left partial or truncated, and after a crash or power loss it is the old
// file or the new one whole. Without overwrite an existing target is never replaced, even one that appears
// while the bytes are written; with overwrite the replaced file's permission bits are kept. The first
// write into a folder removes the temporaries that killed writers left there.
SafeWriteResult WriteFileSafely(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                const SafeWriteOptions& options);
// The same in two steps: everything up to the flush now, the rest in StagedWrite::Commit.
StagedWrite StageFileSafely(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                            const SafeWriteOptions& options);

} // namespace batch

#endif
