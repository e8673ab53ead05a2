// Names that differ only in case are one name: the fold both programs apply to outputs, so that a memory
// card, a Windows disk or any other destination that ignores case never meets two outputs of one name.
//
// The fold is Unicode's simple case folding (the C and S rows of CaseFolding.txt, in CaseFoldTable.inc):
// each code point maps to one code point, as the file systems that ignore case compare names (NTFS's
// upcase table, exFAT, FAT's long names). Full folding (ß to ss) would call names one that no file
// system confuses; the Turkic dotless i rules are locale-dependent and left out for the same reason.
#ifndef KLV_BATCH_CASEFOLD_H
#define KLV_BATCH_CASEFOLD_H

#include <string>
#include <string_view>

namespace batch {

// The code point as simple case folding maps it; itself when it has no folding.
char32_t FoldCodePoint(char32_t c);

// UTF-8 text with every code point folded. Bytes that are not valid UTF-8 (a Shift-JIS name) stay as they
// are, so two names that differ in such bytes stay apart.
std::string FoldCase(std::string_view utf8);

// Appends the code point c (at most U+10FFFF) to out in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

} // namespace batch

#endif
