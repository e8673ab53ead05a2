// File names as bytes that a terminal, a window or a JSON reader can take. A name on a POSIX system is any
// bytes but '/' and NUL: escape sequences that change a terminal's title or colours, bytes that are not
// UTF-8.
#ifndef KLV_BATCH_ESCAPEDNAME_H
#define KLV_BATCH_ESCAPEDNAME_H

#include <cstddef>
#include <string>
#include <string_view>

namespace batch {

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF).
std::size_t Utf8Length(std::string_view text, std::size_t i);
bool IsUtf8(std::string_view text);

// How escapes are written: POSIX "\\x1b" with the backslash doubled, Windows "<x1b>" with '<' escaped
// and the backslash, its folder separator, left as it is.
enum class EscapeStyle { Posix, Windows };
#if defined(_WIN32)
inline constexpr EscapeStyle kHostEscapeStyle = EscapeStyle::Windows;
#else
inline constexpr EscapeStyle kHostEscapeStyle = EscapeStyle::Posix;
#endif

// The text as a terminal may show it: every control character (C0, DEL, C1, and the invisible ones that
// reorder or break lines: U+061C, U+200E-U+200F, U+2028-U+202E, U+2066-U+2069), every byte that is not
// part of valid UTF-8, and the escape introducer itself are written escaped, byte by byte. Every
// introducer in the result starts an escape, so two different texts never look alike.
std::string ForTerminal(std::string_view text, EscapeStyle style = kHostEscapeStyle);

// Each line of text through ForTerminal, the line breaks kept (for messages of several lines).
std::string LinesForTerminal(std::string_view text);

// RFC 4648 base64, with padding.
std::string Base64(std::string_view bytes);

} // namespace batch

#endif
