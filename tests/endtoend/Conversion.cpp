/*
 * Builds inputs for the end-to-end tests and runs the library on them. DefaultInput generates one
 * sample file per model and caches it in a function-local map. Convert wraps QRFConvert and
 * FreeBuffer and copies the output into a vector. ExpectedCorrectedMosaic recomputes the three
 * correction passes independently of the library. ImageBytes walks a QRF file's IFD chain with the
 * QrfWalk helpers and slices out one image.
 */
#include "Conversion.h"

#include "KLVDLL.h"

#include <gtest/gtest.h>

#include <map>

const GeneratedInput &DefaultInput(int model)
{
    // The map lives for the whole program. References returned earlier stay valid, because
    // std::map never moves its elements on emplace. An input whose generation failed is still
    // cached after its EXPECT failure.
    static std::map<int, GeneratedInput> inputs;
    auto found = inputs.find(model);
    if (found == inputs.end()) {
        GeneratedInput input;
        input.options.model = model;
        input.content = MakeSampleContent(input.options);
        std::string error;
        EXPECT_TRUE(WriteSampleRaw(input.options, input.content, input.file, error)) << error;
        found = inputs.emplace(model, std::move(input)).first;
    }
    return found->second;
}

ConversionResult Convert(std::span<const uint8_t> input)
{
    static uint8_t sentinel;
    ConversionResult result;
    // Output starts at a private sentinel address, so outputNull tells whether QRFConvert actually
    // wrote null.
    uint8_t *output = &sentinel;
    uint32_t size = 0;
    result.code = QRFConvert(input.data(), static_cast<uint32_t>(input.size()), &output, &size);
    result.outputNull = output == nullptr;
    if (result.code == 0 && output != nullptr) {
        result.qrf.assign(output, output + size);
    }
    // An untouched sentinel turns into nullptr here, so the static byte is never handed to
    // FreeBuffer.
    FreeBuffer(output == &sentinel ? nullptr : output);
    return result;
}

std::vector<uint16_t> ExpectedCorrectedMosaic(const SampleContent &c)
{
    // The model is told apart by gain table size: 48174 = 3 planes × 434 gains × 37 block rows is
    // model 1. Any other size uses the model-2 layout.
    const bool model1 = c.blockGains.size() == 48174;
    const uint32_t blockRows = model1 ? 32 : 64;
    const uint32_t gainsPerRow = model1 ? 434 : 762;
    const size_t plane = c.blockGains.size() / 3;
    std::vector<uint16_t> out(c.mosaic.size());
    for (uint32_t y = 0; y < c.height; ++y) {
        for (uint32_t x = 0; x < c.width; ++x) {
            const size_t i = size_t{y} * c.width + x;
            // Pass 1: the response curve.
            const uint16_t linear = c.curve[c.mosaic[i]];
            // Pass 2: column and row offsets in wrapping 16-bit arithmetic, clamped to 0..4095.
            const auto sum =
                static_cast<int16_t>(static_cast<uint16_t>(c.columnOffsets[x] + c.rowOffsets[y] + linear));
            // The wrapped sum is read as signed 16-bit. Offsets totalling -10 plus linear 5 give
            // 0xFFFB = -5, clamped to 0. A sum of 40000 also reads as negative (-25536) and clamps
            // to 0.
            const int clamped = sum < 0 ? 0 : (sum > 4095 ? 4095 : sum);
            // Pass 3: the block gain of the site's plane (A red at even row/odd column, C blue at odd
            // row/even column, B green elsewhere), one gain per 4 columns and block row.
            const int planeIndex = y % 2 == 0 ? (x % 2 == 1 ? 0 : 1) : (x % 2 == 0 ? 2 : 1);
            // Example for model 1 at x=9, y=70: even row, odd column gives plane 0. The index is 0
            // + 9/4 + 434 × (70/32) = 2 + 868 = 870.
            const int gain = c.blockGains[planeIndex * plane + x / 4 + size_t{gainsPerRow} * (y / blockRows)];
            // The gain is fixed-point with 128 as 1.0, and +64 rounds. Gain 192 on 1000 gives
            // (192000+64)>>7 = 1500.
            out[i] = static_cast<uint16_t>((gain * clamped + 64) >> 7);
        }
    }
    return out;
}

std::span<const uint8_t> ImageBytes(std::span<const uint8_t> qrf, int index)
{
    const std::vector<WalkIfd> chain = ReadChain(qrf);
    if (index < 0 || static_cast<size_t>(index) >= chain.size()) {
        return {};
    }
    // Image 1, the thumbnail, is located through JPEGInterchangeFormat (513) and its length (514).
    // The other images use StripOffsets (273) and StripByteCounts (279).
    const bool interchange = index == 1;
    const WalkEntry *offset = chain[index].Find(interchange ? 513 : 273);
    const WalkEntry *count = chain[index].Find(interchange ? 514 : 279);
    if (offset == nullptr || count == nullptr) {
        return {};
    }
    const uint64_t start = SingleValue(*offset), length = SingleValue(*count);
    // Start and length are summed in 64 bits, so a huge count cannot wrap past this bound. A
    // missing IFD, a missing entry or an overrun each give an empty span.
    if (start + length > qrf.size()) {
        return {};
    }
    return qrf.subspan(start, length);
}
