// The lossless reader's limit: the chain from one Huffman code to the next. Each code's length (with its
// additional bits) is known only once the code is looked up, and only then is it known where the next code
// starts, so a reader walks a strip one dependent lookup at a time. This walks the strip's codes and
// nothing else, with the reader's own table shapes: the entropy-coded bytes unstuffed beforehand, a 64-bit
// bit buffer refilled off the chain, a 12-bit lookup giving the length of two codes with their additional
// bits where both fit into it, else of one code (a 16-bit table behind it for codes over 12 bits); no
// difference is formed and no sample stored.
#ifndef KLV_BENCH_CODECHAIN_H
#define KLV_BENCH_CODECHAIN_H

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace klvbench {

struct CodeChain {
    std::vector<uint8_t> data; // the scan's entropy-coded bytes, 0xFF00 unstuffed
    // Per component of the scan, the next bits to the bits one code takes with its additional bits: 12 bits
    // (0 for a code longer than that), and 16 bits for those.
    std::vector<std::array<uint8_t, 4096>> singles;
    std::vector<std::array<uint8_t, 65536>> longs;
    // Per component, the bits two codes take (this component's, then the next one's) where both fit into
    // the next 12 bits with their additional bits; 0 where they do not.
    std::vector<std::array<uint8_t, 4096>> pairs;
    uint64_t codes = 0; // one a sample
};

// Prepares the walk of a lossless strip with one scan and no restart intervals; false for anything else.
bool PrepareCodeChain(std::span<const uint8_t> stream, CodeChain &chain);

// Walks every code once; returns the bits the codes took (for the caller to check against the data).
uint64_t WalkCodeChain(const CodeChain &chain);

} // namespace klvbench

#endif
