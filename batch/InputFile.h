// Reading one input file whole, read-only, with the failure told in words.
#ifndef KLV_BATCH_INPUTFILE_H
#define KLV_BATCH_INPUTFILE_H

#include "Batch.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace batch {

// QRFConvert takes the size as an unsigned 32-bit count; a larger file cannot be passed whole.
inline constexpr std::uintmax_t kMaxInputBytes = 0xFFFFFFFFu;

struct InputFile {
    bool ok = false;
    std::vector<uint8_t> bytes;
    Outcome failure = Outcome::CannotReadInput; // when !ok: CannotReadInput or OutOfMemory
    std::string reason;                         // when !ok
};

// Opens the file read-only and reads all of it. maxBytes exists so that tests can check the size limit
// without a 4 GiB file.
InputFile ReadInputFile(const std::filesystem::path& path, std::uintmax_t maxBytes = kMaxInputBytes);

// The text of an errno value, thread-safe (std::strerror is not).
std::string ErrnoText(int error);

} // namespace batch

#endif
