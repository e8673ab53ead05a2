// Placeholders until the metadata unit lands: an empty dictionary and a parser that stores nothing.
#include "metadata/TagDictionary.h"
#include "metadata/ValueText.h"

const TagTemplate* FindTagTemplate(uint16_t)
{
    return nullptr;
}

void SetValuesFromText(IfdEntry&, const char*) {}
