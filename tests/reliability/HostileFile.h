// Surgery on little-endian sample raw files for the hostile-input tests: find an entry of an IFD, change
// its count or value field, append bytes, and find the segments of a lossless JPEG header.
#ifndef KLV_TESTS_HOSTILEFILE_H
#define KLV_TESTS_HOSTILEFILE_H

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

uint32_t GetLe32(const Bytes &f, size_t at);
void PutLe32(Bytes &f, size_t at, uint32_t value);

// Position of the 12 entry bytes with the tag in the IFD at ifdOffset; 0 when there is none.
size_t EntryPosition(const Bytes &f, uint32_t ifdOffset, uint16_t tag);
// The IFDs the converter uses: IFD0, the raw sub-IFD (second SubIFDs value) and the private IFD.
uint32_t Ifd0(const Bytes &f);
uint32_t RawIfd(const Bytes &f);
uint32_t PrivateIfd(const Bytes &f);
void SetCount(Bytes &f, uint32_t ifd, uint16_t tag, uint32_t count);
void SetField(Bytes &f, uint32_t ifd, uint16_t tag, uint32_t field);
// Appends bytes at an even offset and returns that offset.
uint32_t Append(Bytes &f, const Bytes &tail);

// The position of the first byte after the marker of the first segment of that marker (0xC4 DHT,
// 0xC3 SOF3, 0xDA SOS) in a JPEG stream's headers, i.e. where its 2-byte length starts; 0 when absent.
size_t SegmentPosition(const Bytes &stream, uint8_t marker);

#endif
