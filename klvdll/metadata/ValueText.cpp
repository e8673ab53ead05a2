// The value text notation: numbers with optional annotations, separated by commas or slashes, or plain text.
#include "metadata/ValueText.h"

#include "tiff/ByteOrder.h"
#include "tiff/IfdEntry.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One number at p, as strtol reads it in base 10; out-of-range numbers saturate as on a 32-bit long.
int32_t ReadNumber(const char* p)
{
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; IsDigit(*p); ++p)
        if (magnitude < limit)
            magnitude = magnitude * 10 + (*p - '0');
    if (negative)
        return static_cast<int32_t>(-std::min(magnitude, limit));
    return static_cast<int32_t>(std::min(magnitude, limit - 1));
}
} // namespace

std::vector<int32_t> ReadValueNumbers(const char* text, size_t n)
{
    std::vector<int32_t> numbers(n, 0);
    const char* p = text;
    for (size_t i = 0; i < n && *p != '\0'; ++i) {
        numbers[i] = ReadNumber(p);
        // The annotation after a number, such as "(174h)", runs to the next separator.
        while (*p != '\0' && *p != ',' && *p != '/')
            ++p;
        if (*p != '\0')
            ++p;
    }
    return numbers;
}

void StoreNumbers(IfdEntry& entry, const int32_t* numbers, size_t n)
{
    const uint32_t size = TypeSize(entry.Type());
    // Rationals take their two halves as separate 32-bit numbers.
    const uint32_t unit = size == 8 ? 4 : size;
    if (unit == 0)
        return;
    std::vector<uint8_t> bytes(n * unit);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = bytes.data() + i * unit;
        const uint32_t v = static_cast<uint32_t>(numbers[i]);
        if (unit == 1)
            *p = static_cast<uint8_t>(v);
        else if (unit == 2)
            StoreHostU16(p, static_cast<uint16_t>(v));
        else
            StoreHostU32(p, v);
    }
    const size_t length = std::min<size_t>(bytes.size(), std::numeric_limits<uint32_t>::max());
    entry.SetValues(bytes.data(), static_cast<uint32_t>(length));
}

void SetValuesFromText(IfdEntry& entry, const char* text)
{
    if (text == nullptr)
        return;
    const uint32_t size = TypeSize(entry.Type());
    // Values beyond the entry's buffer could not be stored anyway; this also bounds the work for an entry
    // whose count came from a file.
    const size_t stored = size == 0 ? 0 : std::min<uint64_t>(entry.Count(), entry.ValueBuffer().size() / size);
    if (size == 1) {
        const size_t length = std::min(std::strlen(text), stored);
        entry.SetValues(text, static_cast<uint32_t>(length));
        return;
    }
    if (size == 0)
        return;
    const size_t numbersPerValue = size == 8 ? 2 : 1;
    const std::vector<int32_t> numbers = ReadValueNumbers(text, stored * numbersPerValue);
    StoreNumbers(entry, numbers.data(), numbers.size());
}
