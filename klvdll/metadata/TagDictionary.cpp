// Lookup in the tag dictionary: the first row of a tag decides its type and default count.
#include "metadata/TagDictionary.h"

#include "metadata/TagDictionaryData.h"

const TagTemplate* FindTagTemplate(uint16_t tag)
{
    // Tag 0 ends the table, so it is never found.
    if (tag == 0)
        return nullptr;
    for (const TagTemplate& row : tagdict::kTagDictionary) {
        if (row.tag == 0)
            break;
        if (row.tag == tag)
            return &row;
    }
    return nullptr;
}
