// Bounded reads from input entries and stores into existing output entries.
#include "metadata/TransferValues.h"

#include "metadata/ValueText.h"
#include "tiff/Ifd.h"
#include "tiff/IfdEntry.h"

#include <algorithm>
#include <vector>

std::optional<uint32_t> ReadValue(const IfdEntry* entry)
{
    uint32_t value = 0;
    // A failed read gives nothing rather than the zero the value was primed with, so the caller's
    // own default stands.
    if (entry == nullptr || entry->GetValueAt(0, value) != kEntryOk)
        return std::nullopt;
    return value;
}

std::optional<Rational> ReadRational(const IfdEntry* entry)
{
    Rational r{0, 0};
    // A zero denominator counts as absent, so callers never divide by it: a stored 72/0 reads as
    // nullopt.
    if (entry == nullptr || entry->GetPairAt(0, r.numerator, r.denominator) != kEntryOk || r.denominator == 0)
        return std::nullopt;
    return r;
}

std::string ReadText(const IfdEntry* entry, size_t maxBytes)
{
    if (entry == nullptr || TypeSize(entry->Type()) != 1)
        return {};
    // The zero-filled buffer means the search below stops at the first zero byte, so a value
    // "AB\0CD" reads as "AB".
    std::vector<char> bytes(maxBytes, '\0');
    const uint32_t got = entry->GetValues(bytes.data(), static_cast<uint32_t>(maxBytes));
    const auto end = std::find(bytes.begin(), bytes.begin() + got, '\0');
    return std::string(bytes.begin(), end);
}

IfdEntry* OutputEntry(Ifd* ifd, uint16_t tag)
{
    return ifd == nullptr ? nullptr : ifd->FindEntry(tag);
}

void StoreValue(IfdEntry* entry, uint32_t value)
{
    if (entry == nullptr)
        return;
    // Only the low 16 bits survive in a 2-byte entry, so 70000 is stored as 4464.
    if (TypeSize(entry->Type()) == 2)
        value = static_cast<uint16_t>(value);
    entry->SetValue(value);
}

void StoreRational(IfdEntry* entry, uint32_t numerator, uint32_t denominator)
{
    if (entry == nullptr || TypeSize(entry->Type()) != 8)
        return;
    // The halves are only reinterpreted: StoreNumbers casts them back to uint32_t, so 3000000000
    // is stored unchanged.
    const int32_t halves[2] = {static_cast<int32_t>(numerator), static_cast<int32_t>(denominator)};
    StoreNumbers(*entry, halves, 2);
}

void StoreValueAt(IfdEntry* entry, uint32_t index, int32_t value)
{
    if (entry == nullptr)
        return;
    uint32_t stored = static_cast<uint32_t>(value);
    // A negative value wraps in a SHORT: -1 is stored as 65535.
    if (TypeSize(entry->Type()) == 2)
        stored = static_cast<uint16_t>(value);
    entry->SetValueAt(index, stored);
}

void StoreText(IfdEntry* entry, const std::string& text)
{
    if (entry == nullptr || TypeSize(entry->Type()) != 1 || entry->Count() == 0)
        return;
    std::vector<char> bytes(entry->Count(), '\0');
    // Count 5 with text "abcdefg" stores "abcd" and one zero byte.
    std::copy_n(text.begin(), std::min<size_t>(text.size(), bytes.size() - 1), bytes.begin());
    entry->SetValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void OverwriteText(IfdEntry* entry, const std::string& text)
{
    if (entry == nullptr || TypeSize(entry->Type()) != 1 || entry->Count() == 0)
        return;
    // Count 5 with text "abcdefg" writes only the 4 bytes "abcd".
    const size_t length = std::min<size_t>(text.size(), entry->Count() - 1);
    entry->SetValues(text.data(), static_cast<uint32_t>(length));
}
