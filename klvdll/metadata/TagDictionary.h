// The dictionary of tags the output may carry: field type and default count of each tag.
#ifndef KLV_METADATA_TAGDICTIONARY_H
#define KLV_METADATA_TAGDICTIONARY_H

#include <cstdint>

// Pseudo-type of a template row: the entry becomes SHORT unless SHORT or LONG is asked for. Never in a file.
constexpr uint16_t SHORT_OR_LONG = 100;

struct TagTemplate {
    uint16_t tag;
    uint16_t type;
    uint16_t count; // 0: decided when the first value is set
};

// The first dictionary row with this tag, or nullptr when the tag is unknown.
const TagTemplate* FindTagTemplate(uint16_t tag);

#endif
