// Small, bounded accessors shared by the transfer steps: values and texts read from input entries, and
// values stored into existing output entries. A missing entry or unreadable value gives nothing, and a
// store into a missing entry does nothing, so every step keeps its default in those cases.
#ifndef KLV_METADATA_TRANSFERVALUES_H
#define KLV_METADATA_TRANSFERVALUES_H

#include "metadata/MakerNoteCodes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class Ifd;
class IfdEntry;

// Value 0 of a 1-, 2- or 4-byte entry.
std::optional<uint32_t> ReadValue(const IfdEntry* entry);
// Rational 0 of an 8-byte entry; a zero denominator counts as no value.
std::optional<Rational> ReadRational(const IfdEntry* entry);
// At most maxBytes of the entry's value, cut at the first zero byte.
std::string ReadText(const IfdEntry* entry, size_t maxBytes);

// The existing output entry with the tag, or nullptr. Never creates one.
IfdEntry* OutputEntry(Ifd* ifd, uint16_t tag);
// Value 0 of the entry, as the entry's type size keeps it (a SHORT the low 16 bits).
void StoreValue(IfdEntry* entry, uint32_t value);
void StoreRational(IfdEntry* entry, uint32_t numerator, uint32_t denominator);
// Value i of an array entry (a SHORT the low 16 bits); an index beyond the count is refused.
void StoreValueAt(IfdEntry* entry, uint32_t index, int32_t value);
// Replaces the whole value of a 1-byte entry with text: at most count - 1 characters and zeros behind
// them, so the value always keeps a terminator.
void StoreText(IfdEntry* entry, const std::string& text);
// Overwrites the start of a 1-byte entry's value with text (the value text rule for 1-byte types), keeping
// the last byte, which holds the terminator.
void OverwriteText(IfdEntry* entry, const std::string& text);

#endif
