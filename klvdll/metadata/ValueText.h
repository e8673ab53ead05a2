// Value texts: the notation in which default and transferred values are written ("372(174h)", "72/1", text).
#ifndef KLV_METADATA_VALUETEXT_H
#define KLV_METADATA_VALUETEXT_H

class IfdEntry;

// Parses text into the entry's count values of its type and stores them in the entry's byte order.
void SetValuesFromText(IfdEntry& entry, const char* text);

#endif
