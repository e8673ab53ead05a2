// Sample files from the sample_raw library: the camera's layout (two components of half the mosaic width,
// precision 12) with the built-in scene; the seed varies the noise between files of a batch.
#include "SampleInputs.h"

#include "SampleRaw.h"
#include "pipeline/CameraModel.h"

#include <cstdio>

namespace klvbench {

const char *NoiseName(Noise noise)
{
    return noise == Noise::Clean ? "clean" : "noisy";
}

std::vector<uint8_t> MakeSampleFile(int model, unsigned variant, Noise noise)
{
    SampleRawOptions options;
    options.model = model;
    options.seed = 1 + variant;
    if (noise == Noise::Noisy) {
        // ISO 1000 with the default read noise, through a linear curve that spreads the 1025 codes over
        // 0..4000: the converted file's raw image codes at about 11 bits a sample (8.8 MB of QRF for
        // model 2; neighbouring same-colour raw codes differ by about 35, standard deviation, scene
        // included).
        options.noise.sensor = true;
        options.shot.exposureIndex = {1000, 1};
        options.curve.gamma = 1.0;
        options.curve.top = 4000;
    }
    std::vector<uint8_t> file;
    std::string error;
    if (!MakeSampleRaw(options, file, error)) {
        std::fprintf(stderr, "sample raw file of model %d: %s\n", model, error.c_str());
        file.clear();
    }
    return file;
}

uint64_t MosaicSamples(int model)
{
    const CameraGeometry *g = FindCameraGeometry(model);
    return g == nullptr ? 0 : uint64_t{g->width} * g->height;
}

} // namespace klvbench
