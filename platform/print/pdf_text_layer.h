// Mending the text layer of the PDF files Qt writes, so that copying or
// extracting the text gives the characters that were printed.
//
// Qt maps each glyph of an embedded font back to the first code point the
// font's character map gives that glyph. In the CJK fonts an ideograph and
// its radical form often share one glyph, and the radical comes first: 日
// reads back as the Kangxi radical ⽇, 车门马民 as ⻋⻔⻢⺠. The mend rewrites
// each font's ToUnicode map after the file is written: a glyph mapped to a
// radical (U+2E80..U+2FDF) is mapped to its ideograph instead, taken from
// Unicode's compatibility form of the radical or, where Unicode gives none,
// from the character map of the installed font the PDF names. The maps'
// stream lengths and the cross-reference offsets are mended with them.
//
// A glyph that two ideographs share is mapped the same way to the first of
// them, so 户 reads back as 戶; when the text that was printed is given, such
// a glyph is mapped to the character of that text the font draws with it.
//
// A file this does not recognise as Qt's plain layout (one cross-reference
// table, uncompressed maps of direct length) is left as it is.
#pragma once

#include <optional>
#include <string>

namespace platform::print {

// The ideograph a glyph mapped to `code` stands for in the font named
// `font_name` (a PDF base font name such as "NotoSansCJKsc-Regular", with
// or without a subset prefix); 0 when `code` is no radical or has none.
char32_t ideograph_for_radical(char32_t code, const std::string& font_name);

// The PDF's bytes with the ToUnicode maps mended; nullopt when there is
// nothing to mend or the file is not recognised. `printed_text` (UTF-8) is
// what was drawn, when the caller knows it: a glyph that two characters
// share (户 and 戶 in a Simplified Chinese face) then reads back as the one
// that was printed, not as the first the font's character map names.
std::optional<std::string> mended_pdf_text_layer(const std::string& pdf, const std::string& printed_text = {});

// Mends the file in place, through a temporary file beside it that
// replaces it whole. True when the file was changed; false when it needed
// nothing, was not recognised or could not be read or written (it is then
// untouched).
bool mend_pdf_text_layer(const std::string& path, const std::string& printed_text = {});

} // namespace platform::print
