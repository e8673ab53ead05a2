// Sample files from the sample_raw library: the camera's layout (two components of half the mosaic width,
// precision 12) with the built-in scene; the seed varies the noise between files of a batch.
#include "SampleInputs.h"

#include "SampleRaw.h"

#include <cstdio>
#include <string>

namespace klvbench {

std::vector<uint8_t> MakeSampleFile(int model, unsigned variant)
{
    SampleRawOptions options;
    options.model = model;
    options.seed = 1 + variant;
    std::vector<uint8_t> file;
    std::string error;
    if (!MakeSampleRaw(options, file, error)) {
        std::fprintf(stderr, "sample raw file of model %d: %s\n", model, error.c_str());
        file.clear();
    }
    return file;
}

} // namespace klvbench
