// The camera-settings text of the private IFD: items "key:value", each value ending at a tab or line feed.
#ifndef KLV_METADATA_SETTINGSTEXT_H
#define KLV_METADATA_SETTINGSTEXT_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How much of the settings text is searched; a key further in is not found.
constexpr size_t kSettingsWindow = 1000;
// The longest value handed back.
constexpr size_t kSettingsValueMax = 255;

// The value of the first occurrence of key in the block (cut at its first zero byte): what follows the first
// colon after the key, past tabs and line feeds, up to the next tab, line feed or the end. Other white
// space, such as the space after the colon, is part of the value. Nothing when the key, or a colon after
// it, is absent.
std::optional<std::string> FindSettingInBlock(std::string_view block, std::string_view key);

#endif
