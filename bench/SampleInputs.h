// The inputs every measurement uses: sample raw files of either camera model, made in memory by the
// sample-raw generator, so that the benchmarks need no binary fixture. Each model comes as a clean frame
// (the generator's defaults: the corrected mosaic codes at about 5.6 bits a sample) and a noisy one (a
// high-ISO sensor behind a response curve that stretches the levels: about 11 bits a sample), because the
// coding's cost grows with the entropy of the data.
#ifndef KLV_BENCH_SAMPLEINPUTS_H
#define KLV_BENCH_SAMPLEINPUTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace klvbench {

enum class Noise { Clean, Noisy };

// "clean" or "noisy".
const char *NoiseName(Noise noise);

// A whole raw file of model 1 or 2; `variant` changes the noise so that files of a batch differ.
std::vector<uint8_t> MakeSampleFile(int model, unsigned variant = 0, Noise noise = Noise::Clean);

// Samples of the model's mosaic (width x height).
uint64_t MosaicSamples(int model);

} // namespace klvbench

#endif
