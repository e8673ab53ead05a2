// The library's two calls at their boundary: result codes and a null output after every failure.
#include "KLVDLL.h"
#include "support/TiffBuilder.h"

#include <gtest/gtest.h>

namespace {
// kNotNull is a non-null address that is never dereferenced. Each test starts its output pointer
// there, so a null pointer afterwards shows that QRFConvert wrote null rather than leaving the
// pointer alone.
uint8_t *const kNotNull = reinterpret_cast<uint8_t *>(1);
}

TEST(Exports, EmptyInputIsRefusedWithNullOutput)
{
    uint8_t *out = kNotNull;
    uint32_t size = 0;
    EXPECT_EQ(QRFConvert(nullptr, 0, &out, &size), 2);
    EXPECT_EQ(out, nullptr);
}

TEST(Exports, InputsThatAreNotCameraFilesAreRefusedWithNullOutput)
{
    TiffBuilder other;
    // A well-formed TIFF whose Model tag (272) names another camera, so it fails on content, not
    // on structure.
    other.AddAscii(other.AddIfd(), 272, "Another Camera");
    const std::vector<std::vector<uint8_t>> inputs = {
        {'n', 'o', 't', ' ', 'a', ' ', 't', 'i', 'f', 'f'},
        {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0xFF},
        other.Build(),
    };
    for (const auto &input : inputs) {
        uint8_t *out = kNotNull;
        uint32_t size = 0;
        // Every input gives 2: plain text, a header whose first IFD offset 0xFFFFFFFF lies far
        // past the 8 bytes, and the other camera's file.
        EXPECT_EQ(QRFConvert(input.data(), static_cast<uint32_t>(input.size()), &out, &size), 2);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(Exports, InputThatCannotBeCopiedGives39)
{
    uint8_t *out = kNotNull;
    uint32_t size = 0;
    // A null pointer with a nonzero size gives 39, which is a different code from the 2 that an
    // empty input gets.
    EXPECT_EQ(QRFConvert(nullptr, 100, &out, &size), 39);
    EXPECT_EQ(out, nullptr);
}

TEST(Exports, MissingResultPointersAreRefused)
{
    // The smallest little-endian header, pointing at an IFD at offset 8, which is exactly the end
    // of the input.
    const uint8_t input[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    uint32_t size = 0;
    EXPECT_EQ(QRFConvert(input, 8, nullptr, &size), 2);
    uint8_t *out = kNotNull;
    // With only the size pointer missing, the output pointer is still set to null.
    EXPECT_EQ(QRFConvert(input, 8, &out, nullptr), 2);
    EXPECT_EQ(out, nullptr);
}

TEST(Exports, FreeBufferAcceptsNull)
{
    // FreeBuffer(nullptr) returns 0, so callers can free unconditionally.
    EXPECT_EQ(FreeBuffer(nullptr), 0);
}
