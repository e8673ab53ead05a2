// The check of a verified conversion: the output read back from the disk and held against what the
// conversion made, without a second copy of the file or of the mosaic (only their digests were kept).
#ifndef KLV_BATCH_OUTPUTCHECK_H
#define KLV_BATCH_OUTPUTCHECK_H

#include "Batch.h"
#include "SafeWrite.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace batch {

// QRFConvert's work done by the library's core in this process, so that the corrected mosaic can be
// digested as it is coded (the library's exports offer no such thing). The same code as the library's,
// the same bytes; *output is a block of the core's kept set, given back with KeptRelease (not std::free:
// the set would lend it again). Never throws.
int32_t ConvertWithMosaicDigest(const uint8_t* input, uint32_t inputSize, uint8_t** output,
                                uint32_t* outputSize, uint64_t& mosaicDigest);

// Reads the output at path back from the disk and checks it: the bytes hash to digests.fileHash, and
// CheckQrfFile holds with digests.mosaicDigest. The placed file is this run's own (identity): on a failed
// check it is removed (unless another file has taken its name meanwhile) and the result is
// VerifyFailed; otherwise Converted with verified set.
ConvertResult CheckWrittenOutput(const std::filesystem::path& path, const FileIdentity& placed,
                                 const OutputDigests& digests);

// Tests only: called with the output's path after it is in place and before it is read back, so that a
// test can change it on the disk in that window. nullptr: none. Set it while no output is being checked.
using BeforeCheckHook = void (*)(const std::filesystem::path&);
void SetBeforeCheckHook(BeforeCheckHook hook);

} // namespace batch

#endif
