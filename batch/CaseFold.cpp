// Simple case folding of UTF-8 text; see CaseFold.h.
#include "CaseFold.h"

#include "EscapedName.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace batch {
namespace {

struct CaseFoldRow {
    char32_t code;
    char32_t folded;
};

#include "CaseFoldTable.inc"

static_assert(std::size(kCaseFoldTable) > 1000, "the whole table, not only ASCII");

// n comes from Utf8Length, which has already checked the whole sequence is valid and inside text,
// so no bounds checks are made here. For example, C3 A9 gives (0xC3 & 0x1F) = 3, then (3 << 6) |
// 0x29 = U+00E9.
char32_t DecodeUtf8(std::string_view text, std::size_t i, std::size_t n)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (n == 1)
        return byte(0);
    // This mask keeps the payload bits of a lead byte, indexed by sequence length 2 to 4. Index 1
    // never occurs because one-byte sequences return early.
    static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t c = byte(0) & kLeadMask[n];
    for (std::size_t k = 1; k < n; ++k)
        c = (c << 6) | (byte(k) & 0x3F);
    return c;
}

} // namespace

char32_t FoldCodePoint(char32_t c)
{
    // Names of camera files are ASCII: the common case needs no search.
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    const auto* end = std::end(kCaseFoldTable);
    // This binary search needs the table sorted by code in ascending order. A code point that is
    // absent maps to itself.
    const auto* row = std::lower_bound(std::begin(kCaseFoldTable), end, c,
                                       [](const CaseFoldRow& r, char32_t code) { return r.code < code; });
    return row != end && row->code == c ? row->folded : c;
}

std::string FoldCase(std::string_view utf8)
{
    std::string folded;
    // This is only a hint: a folded code point can encode to a different number of bytes than the
    // original.
    folded.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = Utf8Length(utf8, i);
        if (n == 0) { // a stray byte stays as it is
            folded += utf8[i++];
            continue;
        }
        AppendUtf8(folded, FoldCodePoint(DecodeUtf8(utf8, i, n)));
        i += n;
    }
    return folded;
}

// The byte count follows only the value's range. No check for surrogates or values above U+10FFFF
// is made here; the caller keeps to that limit.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace batch
