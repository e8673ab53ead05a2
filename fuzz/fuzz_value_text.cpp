// Value texts and the settings lookup on arbitrary bytes. The first two bytes pick the entry's type and
// count; the rest is the text (and, for the lookup, the settings block and a key taken from its start).
#include "metadata/SettingsText.h"
#include "metadata/ValueText.h"
#include "tiff/IfdEntry.h"
#include "tiff/TiffHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint16_t type = static_cast<uint16_t>(data[0] % 14); // 0..13: the twelve types and two invalid
    const uint32_t count = data[1];
    const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);

    for (uint16_t byteOrder : {uint16_t{0x4949}, uint16_t{0x4D4D}}) {
        TiffHeader header(byteOrder, 42, 8);
        IfdEntry entry(&header, 270, type, count);
        SetValuesFromText(entry, text.c_str());
    }

    const std::string_view block(text);
    const size_t keyLength = block.empty() ? 0 : static_cast<uint8_t>(block[0]) % 16;
    const std::string_view key = block.substr(block.empty() ? 0 : 1, keyLength);
    if (auto value = FindSettingInBlock(block, key))
        if (value->size() > kSettingsValueMax)
            __builtin_trap();
    return 0;
}
