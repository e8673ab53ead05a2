// The tag dictionary: its shape, the rows the builders rely on, and first-row-wins lookup.
#include "metadata/TagDictionary.h"
#include "metadata/TagDictionaryData.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// SOL stands for the dictionary's SHORT_OR_LONG marker, which the shape test accepts as a type
// besides 1 to 12.
constexpr uint16_t SOL = SHORT_OR_LONG;

// The rows the output depends on, transcribed from the IFD tables (Dictionary column).
const TagTemplate kUsedRows[] = {
    {256, SOL, 1}, {257, SOL, 1}, {258, 3, 3}, {259, 3, 1}, {271, 2, 0}, {272, 2, 0}, {273, SOL, 0},
    {274, 3, 1}, {279, SOL, 0}, {282, 5, 1}, {283, 5, 1}, {296, 3, 1}, {306, 2, 20}, {34665, 4, 0},
    {513, 4, 1}, {514, 4, 1}, {262, 3, 1}, {277, 3, 1}, {278, SOL, 1}, {284, 3, 1}, {50649, 4, 1},
    {50648, 4, 1}, {50656, 4, 1}, {33434, 5, 1}, {33437, 5, 1}, {34850, 3, 1}, {34855, 3, 1},
    {36864, 7, 4}, {36867, 2, 20}, {36868, 2, 20}, {37121, 7, 4}, {37377, 5, 1}, {37378, 5, 1},
    {37380, 5, 1}, {37383, 3, 1}, {37385, 3, 1}, {37386, 5, 1}, {37500, 7, 0}, {37510, 7, 264},
    {40960, 7, 4}, {40961, 3, 1}, {40962, 3, 1}, {40963, 3, 1}, {40965, 4, 1}, {41486, 5, 1},
    {41487, 5, 1}, {41488, 3, 1}, {41985, 3, 1}, {41986, 3, 1}, {41987, 3, 1}, {41990, 3, 1},
    {1, 3, 46}, {2, 3, 4}, {3, 3, 4}, {4, 3, 34}, {6, 2, 17}, {7, 2, 23}, {9, 2, 32}, {12, 4, 1},
    {16, 4, 1}, {19, 3, 4}, {21, 4, 1}, {25, 3, 1}, {147, 3, 14}, {160, 3, 14}, {170, 3, 5},
    {224, 3, 17}, {16385, 3, 653}, {208, 4, 1}, {16386, 3, 256},
};

// Tags the dictionary holds but no row of kUsedRows names; together with the used rows they make
// up the full set of tags expected before the terminator.
const uint16_t kUnusedTags[] = {
    13, 15, 18, 131, 145, 146, 148, 254, 270, 280, 301, 305, 315, 318, 319, 322, 323, 324, 325, 330, 347,
    529, 530, 531, 532, 16387, 16388, 33421, 33422, 33423, 33432, 33723, 34675, 34852, 34853, 34856, 34857,
    34858, 34859, 37122, 37379, 37381, 37382, 37384, 37387, 37388, 37389, 37390, 37391, 37392, 37393, 37394,
    37395, 37396, 37397, 37398, 37399, 37520, 37521, 37522, 40964, 41483, 41484, 41492, 41493, 41495, 41728,
    41729, 41730,
};
} // namespace

TEST(TagDictionary, HoldsExactlyTheKnownTagsAndEndsWithTagZero)
{
    const auto& rows = tagdict::kTagDictionary;
    // 212 rows, terminator included, against 139 distinct tags at 194: several rows share a tag,
    // and the set at 184 counts each tag only once.
    ASSERT_EQ(rows.size(), 212u);
    EXPECT_EQ(rows.back().tag, 0);
    std::set<uint16_t> tags;
    // The loop stops one row short because the last row is the terminator already checked at 183.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        EXPECT_NE(rows[i].tag, 0) << "row " << i << " would end the lookup early";
        const uint16_t type = rows[i].type;
        EXPECT_TRUE((type >= 1 && type <= 12) || type == SHORT_OR_LONG) << "tag " << rows[i].tag;
        tags.insert(rows[i].tag);
    }
    std::set<uint16_t> expected(std::begin(kUnusedTags), std::end(kUnusedTags));
    for (const TagTemplate& row : kUsedRows)
        expected.insert(row.tag);
    // Checks the two tables themselves: a tag listed twice or in both tables would make this count
    // smaller than 139.
    EXPECT_EQ(expected.size(), 139u);
    EXPECT_EQ(tags, expected);
}

TEST(TagDictionary, BuilderRowsHaveTheTypesAndCountsTheOutputNeeds)
{
    for (const TagTemplate& want : kUsedRows) {
        // FindTagTemplate gives the first row for a tag, so for a tag with several rows only that
        // first row is compared.
        const TagTemplate* got = FindTagTemplate(want.tag);
        ASSERT_NE(got, nullptr) << "tag " << want.tag;
        EXPECT_EQ(got->type, want.type) << "tag " << want.tag;
        EXPECT_EQ(got->count, want.count) << "tag " << want.tag;
    }
}

TEST(TagDictionary, LaterRowOfATagIsNeverFound)
{
    // Tags 1 and 2 also have interoperability rows further down; the maker-note rows come first.
    int rowsForTag1 = 0;
    // Counts the table directly, not through the lookup, so the later rows for tag 1 are seen as
    // well.
    for (const TagTemplate& row : tagdict::kTagDictionary)
        rowsForTag1 += row.tag == 1;
    EXPECT_GE(rowsForTag1, 2);
    const TagTemplate* first = FindTagTemplate(1);
    ASSERT_NE(first, nullptr);
    // Type 3 and count 46 match the {1, 3, 46} row of kUsedRows, the row listed first for tag 1.
    EXPECT_EQ(first->type, 3);
    EXPECT_EQ(first->count, 46);
}

TEST(TagDictionary, UnknownTagAndTerminatorAreNotFound)
{
    // The terminator's own tag is not matched by the lookup; 5 and 65535 appear in neither table.
    EXPECT_EQ(FindTagTemplate(0), nullptr);
    EXPECT_EQ(FindTagTemplate(5), nullptr);
    EXPECT_EQ(FindTagTemplate(65535), nullptr);
}
