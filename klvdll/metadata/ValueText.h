// Value texts: the notation in which default and transferred values are written ("372(174h)", "72/1", text).
#ifndef KLV_METADATA_VALUETEXT_H
#define KLV_METADATA_VALUETEXT_H

#include <cstddef>
#include <cstdint>
#include <vector>

class IfdEntry;

// Parses text into the entry's count values of its type and stores them in the entry's byte order.
// 1-byte types take the text's characters (at most count, no terminator); 2- and 4-byte types one number
// per value; 8-byte types two numbers (numerator, denominator) per value. Other types store nothing.
void SetValuesFromText(IfdEntry& entry, const char* text);

// Reads n numbers from a value text. A number is read like strtol in base 10 (leading white space, sign,
// digits; no digits reads as 0; saturated to the signed 32-bit range); whatever follows it up to the next
// comma or slash is an annotation and skipped. Numbers missing at the end of the text read as 0.
std::vector<int32_t> ReadValueNumbers(const char* text, size_t n);

// Stores numbers as the entry's values: each number one value of a 1-, 2- or 4-byte type (keeping the low
// bits), or for 8-byte types numbers taken in pairs as the two 32-bit halves of one value. At most
// count values are stored; the entry's other values are left as they are.
void StoreNumbers(IfdEntry& entry, const int32_t* numbers, size_t n);

#endif
