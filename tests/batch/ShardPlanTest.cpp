// Planning a run for job runners: the shard parser, the shard split (every input in exactly one shard,
// whatever the order of the list; both inputs of one output in the same one) and outputs mirrored below a
// base folder.
#include "BatchPlan.h"
#include "ResultText.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace fs = std::filesystem;
using namespace testfiles;

namespace {

// One row of the parser table: the text given, whether it must parse, and the index and count
// expected. Rejected rows carry zeros that are never compared.
struct ShardText {
    const char* text;
    bool valid;
    uint32_t index, count;
};

class ParseShardTable : public testing::TestWithParam<ShardText> {};

// Collects the file names of the inputs a plan's tasks read, sorted so that two plans can be
// compared whatever order their sources came in. Folders are dropped, but IMG_1003.tif and
// img_1003.TIF still differ as strings.
std::vector<std::string> InputsOf(const batch::BatchPlan& plan)
{
    std::vector<std::string> inputs;
    for (const batch::Task& task : plan.tasks)
        inputs.push_back(task.input.filename().string());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

// Each text either gives an index and count equal to the row's, or gives no value together with a
// non-empty error message.
TEST_P(ParseShardTable, AcceptsOnlyIOfNWithinBounds)
{
    std::string error;
    const auto shard = batch::ParseShard(GetParam().text, error);
    ASSERT_EQ(shard.has_value(), GetParam().valid) << GetParam().text;
    if (shard) {
        EXPECT_EQ(shard->index, GetParam().index);
        EXPECT_EQ(shard->count, GetParam().count);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// Accepted texts have an index from 1 through the count. Rejected are a zero index, an index above
// the count, a zero count, a missing half, a sign, a stray leading or trailing character, and a
// count too large for 32 bits, which must not wrap around to a small one.
INSTANTIATE_TEST_SUITE_P(Texts, ParseShardTable,
                         testing::Values(ShardText{"1/1", true, 1, 1}, ShardText{"3/8", true, 3, 8},
                                         ShardText{"8/8", true, 8, 8}, ShardText{"0/8", false, 0, 0},
                                         ShardText{"9/8", false, 0, 0}, ShardText{"1/0", false, 0, 0},
                                         ShardText{"3", false, 0, 0}, ShardText{"3/", false, 0, 0},
                                         ShardText{"/8", false, 0, 0}, ShardText{"-1/8", false, 0, 0},
                                         ShardText{"3/8x", false, 0, 0}, ShardText{" 3/8", false, 0, 0},
                                         ShardText{"1/4294967297", false, 0, 0}));

TEST(Shard, EveryInputLandsInExactlyOneShardWhateverTheListOrder)
{
    TestFolder dir;
    std::vector<fs::path> files;
    // Builds forty inputs, IMG_1000.tif to IMG_1039.tif. The pair file below makes 41, and every
    // count in this test is checked against that total.
    for (int i = 0; i < 40; ++i) {
        files.push_back(dir / ("IMG_" + std::to_string(1000 + i) + ".tif"));
        WriteText(files.back(), "x");
    }
    // Two inputs of one output: they must meet in one shard, where the second fails as a duplicate. The
    // second lives in another folder, so that a file system that ignores case (Windows) keeps both files.
    fs::create_directories(dir / "other");
    files.push_back(dir / "other" / "img_1003.TIF");
    WriteText(files.back(), "x");

    // Plans are made twice, with the list given both forwards and backwards. Each shard must pick
    // the same inputs both times, so the split must follow the inputs themselves and not their
    // places in the list.
    std::vector<fs::path> reversed(files.rbegin(), files.rend());
    std::map<std::string, int> seen;
    for (uint32_t i = 1; i <= 4; ++i) {
        batch::PlanRequest request;
        request.sources = files;
        request.output = dir / "out";
        request.shard = batch::Shard{i, 4};
        const batch::BatchPlan plan = batch::PlanBatch(request);
        // Every plan accounts for all 41 inputs: its own tasks plus the number counted as
        // belonging to the other three shards.
        EXPECT_EQ(plan.tasks.size() + plan.inOtherShards, files.size());
        for (const std::string& input : InputsOf(plan))
            ++seen[input];
        request.sources = reversed;
        EXPECT_EQ(InputsOf(batch::PlanBatch(request)), InputsOf(plan)) << "shard " << i;
        // Only the shard that holds the IMG_1003 output checks the pair. There, exactly one of the
        // two tasks must carry a preset DuplicateOutput outcome.
        const bool hasPair =
            std::count_if(plan.tasks.begin(), plan.tasks.end(), [](const batch::Task& t) {
                return t.output.filename() == "IMG_1003.QRF" || t.output.filename() == "img_1003.QRF";
            }) > 0;
        if (hasPair) {
            EXPECT_EQ(std::count_if(plan.tasks.begin(), plan.tasks.end(),
                                    [](const batch::Task& t) {
                                        return t.preset &&
                                               t.preset->outcome == batch::Outcome::DuplicateOutput;
                                    }),
                      1);
        }
    }
    // Across shards 1 to 4, 41 distinct names, each seen once, show that no input was dropped and
    // none was planned twice.
    EXPECT_EQ(seen.size(), files.size());
    for (const auto& [input, count] : seen)
        EXPECT_EQ(count, 1) << input;
    // The key is the output below the output folder, folded: the same on every machine and system.
    EXPECT_EQ(batch::ShardKey({dir / "IMG_1003.tif", dir / "out" / "sub" / "IMG_1003.QRF", std::nullopt},
                              dir / "out"),
              "sub/img_1003.qrf");
}

TEST(ShardOfKey, SplitsKeysEvenlyAndAlikeOnEveryHost)
{
    std::vector<int> counts(8);
    // Shard numbers run from 1 to 8, so subtracting one maps them onto slots 0 to 7. The check
    // after this loop likewise shows that a remainder of 0 gives shard 1.
    for (int i = 0; i < 8000; ++i)
        ++counts[batch::ShardOfKey("img_" + std::to_string(i) + ".qrf", 8) - 1];
    // 8000 keys over 8 shards is 1000 each, and up to 150 either way is allowed.
    for (int c : counts)
        EXPECT_NEAR(c, 1000, 150);
    // XXH64 of "abc" with seed 0 is 0x44bc2cf5ad770999 (xxhsum -H64); 0x44bc2cf5ad770999 % 7 == 0.
    EXPECT_EQ(batch::ShardOfKey("abc", 7), 1u);
}

TEST(PlanBatch, OutputsMirrorTheInputsFoldersBelowTheBaseAndInputsOutsideItFail)
{
    TestFolder dir;
    fs::create_directories(dir / "raw" / "2001" / "a");
    fs::create_directories(dir / "raw" / "2002");
    fs::create_directories(dir / "elsewhere");
    WriteText(dir / "raw" / "2001" / "a" / "x.tif", "x");
    WriteText(dir / "raw" / "2002" / "x.tif", "x");
    WriteText(dir / "elsewhere" / "y.tif", "x");
    batch::PlanRequest request;
    request.sources = {dir / "raw" / "2001" / "a" / "x.tif", dir / "raw" / "2002" / "x.tif",
                       dir / "elsewhere" / "y.tif"};
    request.output = dir / "out";
    // With a base set, each output keeps the input's folders relative to the base, so
    // raw/2001/a/x.tif becomes out/2001/a/x.QRF.
    request.base = dir / "raw";
    const batch::BatchPlan plan = batch::PlanBatch(request);
    // The input outside the base still gets a task, but with a preset failure whose reason says
    // why.
    ASSERT_EQ(plan.tasks.size(), 3u);
    EXPECT_EQ(plan.tasks[0].output, dir / "out" / "2001" / "a" / "x.QRF");
    EXPECT_EQ(plan.tasks[1].output, dir / "out" / "2002" / "x.QRF");
    // The two x.tif files get outputs in different folders, so neither is a duplicate and neither
    // has a preset outcome.
    EXPECT_FALSE(plan.tasks[0].preset || plan.tasks[1].preset) << "equal names in two folders meet no more";
    ASSERT_TRUE(plan.tasks[2].preset);
    EXPECT_NE(plan.tasks[2].preset->reason.find("not below the base folder"), std::string::npos);
}

TEST(ResultText, OutcomeKeysNameWhatHappened)
{
    EXPECT_EQ(batch::OutcomeKey(batch::Outcome::Damaged), "damaged");
    EXPECT_EQ(batch::OutcomeKey(batch::Outcome::Empty), "empty");
    EXPECT_EQ(batch::OutcomeKey(batch::Outcome::DuplicateOutput), "duplicate_output");
    EXPECT_EQ(batch::OutcomeKey(batch::Outcome::NoSpace), "no_space");
    // For a skipped result whose reason is kOutputExistsReason, FieldsOf appends the --force hint.
    // A run stopped by a full disk reports "full" for the files it never started.
    const batch::ResultFields skipped =
        batch::FieldsOf({{batch::Outcome::Skipped, -1, batch::kOutputExistsReason}, {}});
    EXPECT_EQ(skipped.reason, std::string(batch::kOutputExistsReason) + "; use --force to replace it");
    EXPECT_NE(batch::NotStartedFields(batch::StopCause::DiskFull).reason.find("full"), std::string::npos);
}
