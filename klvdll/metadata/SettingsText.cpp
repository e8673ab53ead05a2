// Lookup of one value in the camera-settings text.
#include "metadata/SettingsText.h"

std::optional<std::string> FindSettingInBlock(std::string_view block, std::string_view key)
{
    block = block.substr(0, kSettingsWindow);
    block = block.substr(0, block.find('\0'));
    if (key.empty())
        return std::nullopt;
    const size_t at = block.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    // The colon is searched from the start of the key, so a key that itself ends in a colon still works.
    const size_t colon = block.find(':', at);
    if (colon == std::string_view::npos)
        return std::nullopt;
    size_t start = block.find_first_not_of("\t\n", colon + 1);
    if (start == std::string_view::npos)
        return std::string();
    size_t end = block.find_first_of("\t\n", start);
    std::string_view value = block.substr(start, end == std::string_view::npos ? end : end - start);
    return std::string(value.substr(0, kSettingsValueMax));
}
