// Structure-aware mutation of camera raw files for fuzz_qrfconvert. Random bytes rarely get past the TIFF
// header and the model check of a multi-megabyte file; this mutator finds the file's IFD entries and the
// marker segments of its raw strip and changes the fields a hostile file would: entry types, counts,
// offsets and tags, frame and scan header fields, table and restart segments, segment lengths.
#ifndef KLV_FUZZ_QRFMUTATOR_H
#define KLV_FUZZ_QRFMUTATOR_H

#include <cstddef>
#include <cstdint>

// Mutates data[0, size) in place (it may also shorten it) and returns the new size, at most maxSize.
// Inputs that are not a TIFF file, and one mutation in eight, get raw byte mutations through
// LLVMFuzzerMutate instead. Deterministic for a given seed.
size_t MutateRawFile(uint8_t *data, size_t size, size_t maxSize, unsigned seed);

#endif
