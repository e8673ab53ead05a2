// The content of a sample raw file: the synthetic or given scene, the camera's calibration tables, and a
// plausible sensor mosaic behind the scene (linear light through the block gains, black level and
// fixed-pattern line offsets, noise), coded through the response curve into raw values of 0..1024.
#include "SampleRaw.h"

#include "pipeline/CameraModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr uint32_t kSceneBytes = kSampleSceneWidth * kSampleSceneHeight * 3;
constexpr uint16_t kCurveEntries = 1025;
constexpr double kBlackLevel = 64; // half removed by the column offsets, half by the row offsets
// The offsets are 16-bit two's-complement words, so they are worked out in integers (a negative double
// converted to an unsigned type is undefined).
constexpr int kBlackLevelInt = static_cast<int>(kBlackLevel);

// Deterministic noise and fixed pattern for a given seed.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int Between(int low, int high) { return low + static_cast<int>(Next() % uint32_t(high - low + 1)); }
    // Triangular noise in -1..1 from one draw.
    double Triangle()
    {
        const uint32_t r = Next();
        return ((r & 0xFFFF) + (r >> 16)) / 65535.0 - 1.0;
    }
    // Standard normal noise from two draws (Box-Muller).
    double Gaussian()
    {
        const double u1 = (Next() + 1.0) / 4294967296.0; // (0, 1]: the logarithm stays finite
        const double u2 = Next() / 4294967296.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    uint32_t state_;
};

// The built-in curve: square-law companding, more codes for the shadows. Its own formula (rather than the
// general one below) keeps the default sample files as they always were.
bool IsSquareLaw(const SampleCurve &curve)
{
    return curve.gamma == 2.0 && curve.top == 4096.0;
}

// Raw code -> linear value.
std::vector<uint16_t> MakeCurve(const SampleCurve &shape)
{
    std::vector<uint16_t> curve(kCurveEntries);
    for (uint32_t i = 0; i < kCurveEntries; ++i) {
        const double value =
            IsSquareLaw(shape) ? i * i / 256.0 : shape.top * std::pow(i / (kCurveEntries - 1.0), shape.gamma);
        curve[i] = static_cast<uint16_t>(std::min(4095.0, std::round(value)));
    }
    return curve;
}

// Linear value -> raw code: the inverse of the curve, rounded to the nearest code.
uint16_t EncodeThroughCurve(const SampleCurve &shape, double value)
{
    const double v = std::max(0.0, value);
    const double code = IsSquareLaw(shape)
                            ? std::round(std::sqrt(v * 256.0))
                            : std::round((kCurveEntries - 1.0) * std::pow(v / shape.top, 1.0 / shape.gamma));
    return static_cast<uint16_t>(std::clamp(code, 0.0, 1024.0));
}

// Noise of one photosite with `light` linear units of signal.
double SiteNoise(const SampleRawOptions &options, double light, Random &random)
{
    if (!options.noise.sensor)
        return random.Triangle() * (1.5 + 0.25 * std::sqrt(light));
    // One linear unit per photo-electron at ISO 100: the shot noise's variance is the signal times the
    // analogue gain, the read noise's deviation grows with the gain.
    const SampleRational iso = options.shot.exposureIndex;
    const double gain = std::max(0.0, iso.first / (iso.second == 0 ? 1.0 : double(iso.second))) / 100.0;
    const double read = gain * options.noise.readNoise;
    return random.Gaussian() * std::sqrt(gain * std::max(0.0, light) + read * read);
}

// Vignetting correction: gains grow from unity (128) at the centre towards the corners.
std::vector<uint8_t> MakeBlockGains(const CameraGeometry &g)
{
    const uint32_t blockRows = (g.height + g.gainBlockRows - 1) / g.gainBlockRows;
    const size_t plane = size_t{blockRows} * g.gainsPerRow;
    std::vector<uint8_t> gains(plane * 3);
    const int planeDelta[3] = {2, 0, 1}; // A red, B green, C blue
    for (uint32_t by = 0; by < blockRows; ++by) {
        for (uint32_t bx = 0; bx < g.gainsPerRow; ++bx) {
            const double dx = (bx * 4.0 + 2.0) / g.width - 0.5;
            const double dy = (by * g.gainBlockRows + g.gainBlockRows / 2.0) / g.height - 0.5;
            const double r2 = (dx * dx + dy * dy) / 0.5;
            for (int p = 0; p < 3; ++p) {
                gains[p * plane + size_t{by} * g.gainsPerRow + bx] =
                    static_cast<uint8_t>(std::min(255.0, 128 + std::round(24 * r2) + planeDelta[p]));
            }
        }
    }
    return gains;
}

// Bilinear position of each mosaic line or column in the scene.
struct Tap {
    uint32_t index;
    double weight; // of index + 1
};

std::vector<Tap> MakeTaps(uint32_t count, uint32_t sceneCount)
{
    std::vector<Tap> taps(count);
    for (uint32_t i = 0; i < count; ++i) {
        const double s = std::clamp((i + 0.5) * sceneCount / count - 0.5, 0.0, sceneCount - 1.0);
        const auto index = std::min(static_cast<uint32_t>(s), sceneCount - 2);
        taps[i] = {index, s - index};
    }
    return taps;
}

void MakeMosaic(const SampleRawOptions &options, const CameraGeometry &g, const std::vector<uint8_t> &scene,
                SampleContent &content, Random &random)
{
    // Linear light per scene pixel and site colour (0 red, 1 green, 2 blue), with the sensor's colour
    // response, so the raw data is not simply grey.
    // Full scale follows the curve's top, so that a curve of another range neither clips the highlights
    // nor leaves most codes unused (the built-in curve's top gives a scale of exactly 1).
    const double response[3] = {0.55, 1.0, 0.7};
    const double fullScale = 3400.0 * std::min(options.curve.top, 4096.0) / 4096.0;
    std::vector<double> linear(kSceneBytes);
    for (size_t i = 0; i < kSceneBytes; ++i) {
        linear[i] = response[i % 3] * fullScale * std::pow(scene[i] / 255.0, 2.2);
    }
    std::vector<int> columnBias(g.width), rowBias(g.height);
    for (auto &b : columnBias) {
        b = random.Between(-6, 6);
    }
    for (auto &b : rowBias) {
        b = random.Between(-4, 4);
    }
    content.columnOffsets.resize(g.width);
    content.rowOffsets.resize(g.height);
    for (uint32_t x = 0; x < g.width; ++x) {
        content.columnOffsets[x] = static_cast<uint16_t>(-(kBlackLevelInt / 2 + columnBias[x]));
    }
    for (uint32_t y = 0; y < g.height; ++y) {
        content.rowOffsets[y] = static_cast<uint16_t>(-(kBlackLevelInt / 2 + rowBias[y]));
    }

    const std::vector<Tap> columns = MakeTaps(g.width, kSampleSceneWidth);
    const std::vector<Tap> rows = MakeTaps(g.height, kSampleSceneHeight);
    const size_t plane = content.blockGains.size() / 3;
    content.mosaic.resize(size_t{g.width} * g.height);
    for (uint32_t y = 0; y < g.height; ++y) {
        const Tap ty = rows[y];
        const double *line0 = &linear[size_t{ty.index} * kSampleSceneWidth * 3];
        const double *line1 = line0 + kSampleSceneWidth * 3;
        const size_t gainRow = size_t{g.gainsPerRow} * (y / g.gainBlockRows);
        for (uint32_t x = 0; x < g.width; ++x) {
            // Site table: even rows green/red, odd rows blue/green; planes A red, B green, C blue.
            const int colour = y % 2 == 0 ? (x % 2 == 0 ? 1 : 0) : (x % 2 == 0 ? 2 : 1);
            const Tap tx = columns[x];
            const size_t c = size_t{tx.index} * 3 + colour;
            const double top = line0[c] + (line0[c + 3] - line0[c]) * tx.weight;
            const double bottom = line1[c] + (line1[c + 3] - line1[c]) * tx.weight;
            const double light = top + (bottom - top) * ty.weight;
            const double gain = content.blockGains[colour * plane + gainRow + x / 4] / 128.0;
            const double noise = SiteNoise(options, light, random);
            const double value = light / gain + kBlackLevel + columnBias[x] + rowBias[y] + noise;
            content.mosaic[size_t{y} * g.width + x] = EncodeThroughCurve(options.curve, value);
        }
    }
}

} // namespace

std::vector<uint8_t> MakeSyntheticScene()
{
    std::vector<uint8_t> scene(kSceneBytes);
    // Six colour patches across the upper half; grey ramps across and down the lower half.
    const uint8_t patches[6][3] = {{200, 40, 40},  {40, 180, 60},  {50, 70, 200},
                                   {220, 200, 60}, {60, 200, 200}, {230, 230, 230}};
    for (uint32_t y = 0; y < kSampleSceneHeight; ++y) {
        for (uint32_t x = 0; x < kSampleSceneWidth; ++x) {
            uint8_t *px = &scene[(size_t{y} * kSampleSceneWidth + x) * 3];
            if (y < kSampleSceneHeight / 2) {
                const uint8_t *patch = patches[x * 6 / kSampleSceneWidth];
                std::copy(patch, patch + 3, px);
            } else {
                const auto across = static_cast<uint8_t>(x * 255 / (kSampleSceneWidth - 1));
                const auto down =
                    static_cast<uint8_t>((y - kSampleSceneHeight / 2) * 255 / (kSampleSceneHeight / 2));
                px[0] = across;
                px[1] = static_cast<uint8_t>((across + down) / 2);
                px[2] = down;
            }
        }
    }
    return scene;
}

SampleContent MakeSampleContent(const SampleRawOptions &options)
{
    const CameraGeometry &g = *FindCameraGeometry(options.model == 2 ? 2 : 1);
    SampleContent content;
    content.modelText = g.modelText;
    content.width = g.width;
    content.height = g.height;
    content.picture = options.scene.size() == kSceneBytes ? options.scene : MakeSyntheticScene();
    content.curve = MakeCurve(options.curve);
    content.blockGains = MakeBlockGains(g);
    Random random(options.seed);
    MakeMosaic(options, g, content.picture, content, random);
    return content;
}
