// Reading one input file whole, read-only, with the failure told in words.
#ifndef KLV_BATCH_INPUTFILE_H
#define KLV_BATCH_INPUTFILE_H

#include "Batch.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace batch {

// The largest input read. A raw file of these cameras is a TIFF with a 156 x 104 picture and one lossless
// sensor strip: about 3 MB for the ZYL T7100C and 8 to 9 MB for the ZYL T7700C even with a noisy sensor,
// never more than twice that. 256 MB leaves room for anything a camera or an editor could have written,
// and refuses padded or forged files before the converter spends memory on them (a conversion needs
// about the input's size and a fixed amount more).
inline constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t{256} << 20;

// Buffers up to this size stay with their worker between files (InputBuffer::TrimAfterUse): every real
// raw file fits.
inline constexpr std::size_t kKeptInputBytes = std::size_t{64} << 20;

struct InputFile {
    bool ok = false;
    std::span<const uint8_t> bytes;             // in the InputBuffer given, when ok
    Outcome failure = Outcome::CannotReadInput; // when !ok: CannotReadInput, OutOfMemory or InputChanged
    std::string reason;                         // when !ok
    std::error_code error{};                    // when !ok: the system's cause, where it gave one
};

// Opens the file read-only and reads all of it into buffer; a file over maxBytes is refused before any
// of it is read or any memory is taken for it. maxBytes exists so that tests can lower the limit. The
// file's size and modification time are taken when it is opened and again once it is read: a file that
// changed meanwhile (a copy from a card still under way) fails as InputChanged, whatever was read.
InputFile ReadInputFile(const std::filesystem::path& path, InputBuffer& buffer,
                        std::uintmax_t maxBytes = kMaxInputBytes);

// Tests only: called with the input's path after its size and time are taken and before it is read, so
// that a test can change the file in that window. nullptr: none. Set it while no input is being read.
using InputReadHook = void (*)(const std::filesystem::path&);
void SetInputReadHook(InputReadHook hook);

// The text of an errno value, thread-safe (std::strerror is not).
std::string ErrnoText(int error);

} // namespace batch

#endif
