// Writing a file so that the target is either left as it was or replaced by a complete file.
#ifndef KLV_BATCH_SAFEWRITE_H
#define KLV_BATCH_SAFEWRITE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace batch {

struct SafeWriteOptions {
    bool overwrite = true;                                          // false: an existing target is kept
    std::optional<std::filesystem::file_time_type> modificationTime; // set on the file before it appears
};

enum class SafeWriteStatus { Written, TargetExists, Failed };

struct SafeWriteResult {
    SafeWriteStatus status;
    std::string reason; // when Failed or TargetExists
};

// Writes bytes into a new temporary file beside the target (".<name>.<random>.tmp"), flushes and closes
// it, and only then renames it over the target. Any failure removes the temporary file, so the target
// is never left partial or truncated. Without overwrite an existing target is left alone; a file that
// appears while the bytes are written is a narrow race the standard library cannot close.
SafeWriteResult WriteFileSafely(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                const SafeWriteOptions& options);

} // namespace batch

#endif
