// Escaping for terminals and the JSON report's raw-bytes form.
#include "EscapedName.h"

#include <cstdint>

namespace batch {
namespace {

// Code points, as UTF-8 sequences, that a terminal acts on or that change how the line around them shows.
bool IsInvisibleControl(std::string_view sequence)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(sequence[k]); };
    if (sequence.size() == 2)
        return (b(0) == 0xC2 && b(1) <= 0x9F)     // C1 controls U+0080-U+009F (0x9B is a CSI)
               || (b(0) == 0xD8 && b(1) == 0x9C); // U+061C arabic letter mark
    if (sequence.size() == 3 && b(0) == 0xE2 && b(1) == 0x80)
        return b(2) == 0x8E || b(2) == 0x8F       // U+200E, U+200F direction marks
               || (b(2) >= 0xA8 && b(2) <= 0xAE); // U+2028, U+2029 line breaks, U+202A-U+202E bidi
    if (sequence.size() == 3 && b(0) == 0xE2 && b(1) == 0x81)
        return b(2) >= 0xA6 && b(2) <= 0xA9; // U+2066-U+2069 bidi isolates
    return false;
}

// How an escape starts and ends. POSIX names may hold any byte but '/', so the backslash introduces
// escapes and stands for itself doubled. On Windows the backslash separates folders and must print as
// it is; '<' can be in no Windows file name, so it introduces escapes there ("<x1b>") and itself
// prints escaped, which keeps every escape unambiguous.
struct EscapeForm {
    char introducer;
    const char *close;
};

EscapeForm FormOf(EscapeStyle style)
{
    return style == EscapeStyle::Windows ? EscapeForm{'<', ">"} : EscapeForm{'\\', ""};
}

void AppendEscaped(std::string &out, std::string_view bytes, EscapeForm form)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += form.introducer;
        out += 'x';
        out += kHex[b >> 4];
        out += kHex[b & 15];
        out += form.close;
    }
}

} // namespace

std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (i + n > text.size() || byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8Length(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string ForTerminal(std::string_view text, EscapeStyle style)
{
    const EscapeForm form = FormOf(style);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8Length(text, i);
        const std::string_view sequence = text.substr(i, n ? n : 1);
        const auto first = static_cast<unsigned char>(text[i]);
        if (first == '\\' && style == EscapeStyle::Posix)
            out += "\\\\";
        else if (n == 0 || first < 0x20 || first == 0x7F ||
                 first == static_cast<unsigned char>(form.introducer) || IsInvisibleControl(sequence))
            AppendEscaped(out, sequence, form);
        else
            out.append(sequence);
        i += sequence.size();
    }
    return out;
}

std::string LinesForTerminal(std::string_view text)
{
    std::string out;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = text.find('\n', start);
        out += ForTerminal(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

} // namespace batch
