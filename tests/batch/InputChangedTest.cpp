// An input that changes while it is read (a copy from a card still under way) fails, in words that say
// what to do, and is converted by a later run once it is complete.
#include "Batch.h"
#include "Conversion.h"
#include "InputFile.h"
#include "TestFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

constexpr char kChanged[] =
    "the file changed while it was read (a copy still under way?); convert it again when it is complete";

void (*change)(const fs::path&) = nullptr;

void Append(const fs::path& p)
{
    std::ofstream(p, std::ios::binary | std::ios::app) << "more bytes of a copy under way";
}

void Touch(const fs::path& p)
{
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(3));
}

class Changing {
public:
    explicit Changing(void (*how)(const fs::path&))
    {
        change = how;
        batch::SetInputReadHook([](const fs::path& p) { change(p); });
    }
    ~Changing() { batch::SetInputReadHook(nullptr); }
};

} // namespace

TEST(ReadInputFile, FileThatGrowsOrIsRewrittenWhileReadFailsAsChanged)
{
    TestFolder dir;
    WriteText(dir / "a.tif", std::string(5000, 'a'));
    batch::InputBuffer buffer;
    EXPECT_TRUE(batch::ReadInputFile(dir / "a.tif", buffer).ok);
    for (void (*how)(const fs::path&) : {Append, Touch}) {
        Changing changing(how);
        const batch::InputFile r = batch::ReadInputFile(dir / "a.tif", buffer);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, batch::Outcome::InputChanged);
        EXPECT_EQ(r.reason, kChanged);
    }
}

TEST(ConvertFile, InputChangedWhileReadWritesNothingAndConvertsOnceComplete)
{
    TestFolder dir;
    WriteBytes(dir / "m1.tif", DefaultInput(1).file);
    for (bool verify : {false, true}) {
        batch::ConvertOptions options;
        options.verify = verify;
        {
            Changing changing(Touch);
            const batch::ConvertResult r = batch::ConvertFile(dir / "m1.tif", dir / "m1.QRF", options);
            EXPECT_EQ(r.outcome, batch::Outcome::InputChanged);
            EXPECT_EQ(r.reason, kChanged);
            EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"m1.tif"});
        }
        const batch::ConvertResult again = batch::ConvertFile(dir / "m1.tif", dir / "m1.QRF", options);
        EXPECT_EQ(again.outcome, batch::Outcome::Converted) << again.reason;
        fs::remove(dir / "m1.QRF");
    }
}
