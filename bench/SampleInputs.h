// The inputs every measurement uses: sample raw files of either camera model, made in memory by the
// sample-raw generator, so that the benchmarks need no binary fixture.
#ifndef KLV_BENCH_SAMPLEINPUTS_H
#define KLV_BENCH_SAMPLEINPUTS_H

#include <cstdint>
#include <vector>

namespace klvbench {

// A whole raw file of model 1 or 2; `variant` changes the scene so that files of a batch differ.
std::vector<uint8_t> MakeSampleFile(int model, unsigned variant = 0);

} // namespace klvbench

#endif
