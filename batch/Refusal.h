// Why QRFConvert refused a file (its result 2 covers every refusal), told from the file's first bytes.
#ifndef KLV_BATCH_REFUSAL_H
#define KLV_BATCH_REFUSAL_H

#include "Batch.h"

#include <cstdint>
#include <span>
#include <string>

namespace batch {

// The camera's Model text from IFD0 of a TIFF file; empty when there is none or the file is no TIFF.
// Every offset and count is checked against the bytes: the file is untrusted.
std::string TiffModelText(std::span<const uint8_t> file);

// Which kind of refusal a file is, told from its bytes (the front ends word it in their own language).
RefusalKind ClassifyRefusal(std::span<const uint8_t> file);

// A reason for a person: not a TIFF file, a file of another camera (named), or a supported camera's file
// that could not be converted (damaged).
std::string DescribeRefusal(std::span<const uint8_t> file);

} // namespace batch

#endif
