// Sample camera raw files of either supported model, in either byte order: IFD0 with the 156 x 104 RGB
// picture and the shot tags, two sub-IFDs (the second with the lossless raw strip and its
// GrayResponseCurve) and the private IFD with the calibration tables and the camera-settings text.
// Building happens in two steps so that tests can alter the content (mosaic, tables, picture) before it
// is coded into a file.
#ifndef KLV_TOOLS_SAMPLERAW_H
#define KLV_TOOLS_SAMPLERAW_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using SampleRational = std::pair<int32_t, int32_t>; // numerator, denominator

// The shot as the camera records it in IFD0 and the private IFD.
struct SampleShot {
    std::string make = "Vardo";
    std::string description;                      // 270
    std::string software = "1.3.0";               // 305
    std::string dateTime = "2005:01:23 09:04:13"; // 306 and 36867
    std::string artist;                           // 315
    std::string serial = "SN-12345";              // 33405
    SampleRational exposureTime{1, 160};          // 33434
    SampleRational fNumber{56, 10};               // 33437
    uint16_t exposureProgram = 2;                 // 34850
    uint16_t selfTimerMode = 0;                   // 34859
    SampleRational exposureBias{0, 1};            // 37380, signed
    uint16_t meteringMode = 5;                    // 37383
    uint16_t lightSource = 0;                     // 37384
    std::optional<uint16_t> flash;                // 37385, written only when set
    SampleRational focalLength{180, 10};          // 37386
    uint32_t imageNumber = 1;                     // 37393
    SampleRational exposureIndex{100, 1};         // 37397
    SampleRational maxAperture{28, 10};           // private 1016
    SampleRational minAperture{220, 10};          // private 1017
    std::array<SampleRational, 3> customWhite{{{512, 1}, {1024, 1}, {2048, 1}}}; // private 2124
    // Items of the camera-settings text (private 1009).
    std::string flashMode = "No flash";
    std::string whiteBalance = "Auto";
    std::string driveMode = "Single";
    std::string focusMode = "Hold Once";
};

// The sensor noise behind the mosaic. Mild (the default): a light, fixed noise that keeps the raw data
// compressible. Sensor: shot noise whose variance grows with the signal plus a constant read noise, both
// scaled by the shot's ISO (ExposureIndex) over 100, as a high-ISO capture shows them.
struct SampleNoise {
    bool sensor = false;
    double readNoise = 2.0; // standard deviation at ISO 100, in linear units (the curve's output)
};

// The GrayResponseCurve (1025 entries): raw code i becomes top * (i / 1024)^gamma, at most 4095. The
// default (gamma 2, top 4096) is a square law that gives the shadows more codes; gamma 1 with a top of
// 1024 is the identity, and a high top stretches the 1025 levels several times over.
struct SampleCurve {
    double gamma = 2.0; // 1..3
    double top = 4096;  // 256..65535
};

struct SampleRawOptions {
    int model = 1;          // 1 "ZYL T7100C", 2 "ZYL T7700C"
    bool bigEndian = false; // "MM" when true
    int components = 2;     // lossless frame: 2 components of half the width, or 1
    int precision = 12;     // lossless sample precision P (11..16: raw values reach 1024)
    uint32_t seed = 1;      // noise and fixed-pattern seed
    SampleNoise noise;
    SampleCurve curve;
    std::vector<uint8_t> scene; // 156 x 104 RGB; empty: the built-in synthetic scene
    SampleShot shot;
};

// Everything the file carries, before coding.
struct SampleContent {
    std::string modelText;        // IFD0 Model
    std::vector<uint8_t> picture; // the IFD0 strip, 156 x 104 RGB
    uint32_t width = 0;           // mosaic size
    uint32_t height = 0;
    std::vector<uint16_t> mosaic;        // raw codes, row-major; 0..1024 as made
    std::vector<uint16_t> curve;         // GrayResponseCurve, 1025 entries
    std::vector<uint16_t> columnOffsets; // one per column
    std::vector<uint16_t> rowOffsets;    // one per row
    std::vector<uint8_t> blockGains;     // three planes
    std::vector<uint8_t> rawStream;      // when not empty, the raw strip as is (no coding of the mosaic)
};

inline constexpr uint32_t kSampleSceneWidth = 156;
inline constexpr uint32_t kSampleSceneHeight = 104;

// The built-in scene: colour patches over horizontal and vertical gradients, 156 x 104 RGB.
std::vector<uint8_t> MakeSyntheticScene();
// Reads a binary PPM (P6, maxval 255) and scales it to 156 x 104 (nearest pixel). false with a reason.
bool ReadPpmScene(const std::vector<uint8_t> &ppm, std::vector<uint8_t> &scene, std::string &error);

// The content of a sample file: picture, calibration tables, and the sensor mosaic behind the scene.
SampleContent MakeSampleContent(const SampleRawOptions &options);
// Codes the content into a raw file; false with a reason when the lossless writer fails.
bool WriteSampleRaw(const SampleRawOptions &options, const SampleContent &content, std::vector<uint8_t> &file,
                    std::string &error);
// Both steps at once.
bool MakeSampleRaw(const SampleRawOptions &options, std::vector<uint8_t> &file, std::string &error);

#endif
