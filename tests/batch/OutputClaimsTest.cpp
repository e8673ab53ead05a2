// No output written twice in one run: the claim rule both programs share, and a second input that would
// replace the first one's output.
#include "OutputClaims.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(OutputClaims, SecondInputForOneOutputIsRefusedAndNamesTheFirst)
{
    batch::OutputClaims claims(batch::NameCase::IgnoreCase);
    const fs::path dir = fs::temp_directory_path() / "claims";
    EXPECT_FALSE(claims.Claim(dir / "IMG_1.QRF", dir / "IMG_1.TIF"));
    EXPECT_FALSE(claims.Claim(dir / "IMG_2.QRF", dir / "IMG_2.tif"));
    // The same output written another way, or with other case: a memory card's file system ignores case.
    EXPECT_EQ(claims.Claim(dir / "sub" / ".." / "IMG_1.QRF", dir / "IMG_1.tif"), dir / "IMG_1.TIF");
    EXPECT_EQ(claims.Claim(dir / "img_1.QRF", dir / "img_1.tif"), dir / "IMG_1.TIF");
    EXPECT_FALSE(claims.Claim(dir / "other" / "IMG_1.QRF", dir / "other" / "IMG_1.tif"));
}

TEST(OutputClaims, HostRuleKeepsCaseApartWhereTheSystemDoes)
{
    batch::OutputClaims claims(batch::NameCase::Host);
    const fs::path dir = fs::temp_directory_path() / "claims";
    EXPECT_FALSE(claims.Claim(dir / "a.QRF", dir / "a.tif"));
    EXPECT_EQ(claims.Claim(dir / "./a.QRF", dir / "a.TIF"), dir / "a.tif");
#ifdef _WIN32
    EXPECT_TRUE(claims.Claim(dir / "A.QRF", dir / "A.tif"));
#else
    EXPECT_FALSE(claims.Claim(dir / "A.QRF", dir / "A.tif"));
#endif
}
