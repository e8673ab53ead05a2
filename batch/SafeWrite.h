// Writing a file so that the target is either left as it was or replaced by a complete file, also across
// a crash or a power loss.
#ifndef KLV_BATCH_SAFEWRITE_H
#define KLV_BATCH_SAFEWRITE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace batch {

struct SafeWriteOptions {
    bool overwrite = true;                                           // false: an existing target is kept
    std::optional<std::filesystem::file_time_type> modificationTime; // set on the file before it appears
};

enum class SafeWriteStatus { Written, TargetExists, Failed };

struct SafeWriteResult {
    SafeWriteStatus status;
    std::string reason; // when Failed or TargetExists
};

// Writes bytes into a file that no one sees yet (unnamed where the system allows it, else a named
// temporary beside the target), flushes it to the disk, puts it at the target in one step and flushes the
// folder. The target is never left partial or truncated, and after a crash or power loss it is the old
// file or the new one whole. Without overwrite an existing target is never replaced, even one that appears
// while the bytes are written; with overwrite the replaced file's permission bits are kept. The first
// write into a folder removes the temporaries that killed writers left there.
SafeWriteResult WriteFileSafely(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                const SafeWriteOptions& options);

} // namespace batch

#endif
