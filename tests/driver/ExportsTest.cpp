// The library's two calls at their boundary.
#include "KLVDLL.h"

#include <gtest/gtest.h>

TEST(Exports, EmptyInputIsRefusedWithNullOutput)
{
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 0;
    EXPECT_EQ(QRFConvert(nullptr, 0, &out, &size), 2);
    EXPECT_EQ(out, nullptr);
}

TEST(Exports, FreeBufferAcceptsNull)
{
    EXPECT_EQ(FreeBuffer(nullptr), 0);
}
