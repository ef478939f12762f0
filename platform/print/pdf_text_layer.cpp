/*
 * Rewrites the ToUnicode character maps of a PDF written by Qt, so text copied from it gives the
 * characters that were printed rather than look-alikes drawn with the same glyph.
 * mended_pdf_text_layer reads the classic cross-reference table, finds each /ToUnicode object it
 * points at, and parses that map's bfchar and bfrange entries. It remaps single-character entries
 * to a printed character sharing the glyph, or a radical to its ideograph. IdeographGlyphs answers
 * those glyph questions from installed fonts through QRawFont; it is a process-wide cache behind a
 * mutex and needs a QGuiApplication. The mended objects are spliced in, the offsets shifted, and
 * mend_pdf_text_layer swaps the result in through a temporary file.
 */
#include "platform/print/pdf_text_layer.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace platform::print {

namespace {

constexpr char32_t radicals_first = 0x2E80;  // CJK Radicals Supplement
constexpr char32_t radicals_last = 0x2FDF;   // end of the Kangxi Radicals
constexpr char32_t kangxi_first = 0x2F00;

// Both ends are inclusive, so the supplement block, the Kangxi block and any codes between them
// all count.
bool is_radical(char32_t code) { return code >= radicals_first && code <= radicals_last; }

// "ABCDEF+NotoSansMonoCJKsc-Bold" -> "notosansmonocjksc".
std::string family_key(const std::string& text) {
    // Removes a subset tag up to '+' and everything from the first '-', then drops spaces and
    // lowercases. This lets a PDF base font name and an installed family name compare equal. A
    // family whose name itself holds '-' is cut at that dash on both sides alike.
    std::string name = text;
    if (const auto plus = name.find('+'); plus != std::string::npos) name = name.substr(plus + 1);
    if (const auto dash = name.find('-'); dash != std::string::npos) name = name.substr(0, dash);
    std::string key;
    for (unsigned char c : name)
        if (c != ' ') key += static_cast<char>(std::tolower(c));
    return key;
}

// Per installed family: each glyph of an ideograph, to the first ideograph
// drawn with it.
class IdeographGlyphs {
public:
    // Finds the glyph the font draws the radical with, then returns the ideograph load recorded
    // for that glyph. Returns 0 when there is no application, no matching family, an invalid font,
    // a glyph index of 0 or more than one glyph, or no ideograph sharing the glyph.
    char32_t ideograph_for(char32_t radical, const std::string& font_name) {
        if (!QGuiApplication::instance()) return 0;
        std::lock_guard lock(mutex_);
        const QString family = family_of(font_name);
        if (family.isEmpty()) return 0;
        // A family is loaded once. A failed load stays cached as an invalid font and is not tried
        // again.
        auto [entry, fresh] = fonts_.try_emplace(family.toStdString());
        if (fresh) load(entry->second, family);
        const Font& font = entry->second;
        if (!font.raw.isValid()) return 0;
        const char32_t code[] = {radical};
        const QString text = QString::fromUcs4(code, 1);
        const QList<quint32> glyphs = font.raw.glyphIndexesForString(text);
        if (glyphs.size() != 1 || glyphs.front() == 0) return 0;
        const auto found = font.ideographs.find(glyphs.front());
        return found == font.ideographs.end() ? 0 : found->second;
    }

    // The character of `printed` the installed font draws with the glyph it
    // draws `code` with, when that is another character; 0 when none is.
    char32_t printed_twin(char32_t code, const std::u32string& printed, const std::string& font_name) {
        // Uses the same per-family cache as ideograph_for. An empty printed text returns 0 at
        // once.
        if (!QGuiApplication::instance() || printed.empty()) return 0;
        std::lock_guard lock(mutex_);
        const QString family = family_of(font_name);
        if (family.isEmpty()) return 0;
        auto [entry, fresh] = fonts_.try_emplace(family.toStdString());
        if (fresh) load(entry->second, family);
        const Font& font = entry->second;
        if (!font.raw.isValid()) return 0;
        const char32_t one[] = {code};
        const QList<quint32> glyph = font.raw.glyphIndexesForString(QString::fromUcs4(one, 1));
        if (glyph.size() != 1 || glyph.front() == 0) return 0;
        // Scans in the order characters were first printed, so when several printed characters
        // share the glyph the earliest one wins.
        for (char32_t c : printed) {
            if (c == code) continue;
            const char32_t other[] = {c};
            const QList<quint32> its = font.raw.glyphIndexesForString(QString::fromUcs4(other, 1));
            if (its.size() == 1 && its.front() == glyph.front()) return c;
        }
        return 0;
    }

private:
    struct Font {
        QRawFont raw;
        std::unordered_map<quint32, char32_t> ideographs;
    };

    // The installed family the PDF's font name stands for; else the first
    // installed Simplified Chinese face, whose radicals share glyphs the same way.
    QString family_of(const std::string& font_name) {
        // An exact key match against the installed families comes first. An empty key skips
        // straight to the fixed fallback faces, which are tried in their listed order.
        const std::string key = family_key(font_name);
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families)
            if (!key.empty() && family_key(family.toStdString()) == key) return family;
        for (const char* fallback : {"Noto Sans CJK SC", "Noto Sans Mono CJK SC", "WenQuanYi Zen Hei"})
            if (families.contains(QString::fromUtf8(fallback))) return QString::fromUtf8(fallback);
        return {};
    }

    static void load(Font& font, const QString& family) {
        // The QFont is resolved to one concrete face. If none fits, the raw font is invalid and no
        // ideograph table is built.
        font.raw = QRawFont::fromFont(QFont(family));
        if (!font.raw.isValid()) return;
        std::vector<char32_t> codes;
        // The unified block is listed before extension A. Because try_emplace keeps the first code
        // per glyph, a glyph shared across the blocks maps to the unified character.
        for (char32_t c = 0x4E00; c <= 0x9FFF; ++c) codes.push_back(c);   // unified ideographs
        for (char32_t c = 0x3400; c <= 0x4DBF; ++c) codes.push_back(c);   // extension A
        const QString text = QString::fromUcs4(codes.data(), static_cast<qsizetype>(codes.size()));
        const QList<quint32> glyphs = font.raw.glyphIndexesForString(text);
        // Any count other than one glyph per code would pair glyphs with the wrong codes, so the
        // table is left empty.
        if (glyphs.size() != static_cast<qsizetype>(codes.size())) return;
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (glyphs[static_cast<qsizetype>(i)] != 0)
                font.ideographs.try_emplace(glyphs[static_cast<qsizetype>(i)], codes[i]);
    }

    std::mutex mutex_;
    std::map<std::string, Font> fonts_;
};

// One cache for the whole process, built on first use.
IdeographGlyphs& ideograph_glyphs() {
    static IdeographGlyphs glyphs;
    return glyphs;
}

// ---- reading Qt's PDF -------------------------------------------------------------

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// Skips whitespace, then reads unsigned decimal digits only; a sign is never accepted. at moves
// past the whitespace even when no digits follow.
std::optional<long long> number_at(const std::string& text, std::size_t& at) {
    while (at < text.size() && is_space(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // More than 12 digits is refused, so stoll cannot overflow. Example: " 1234 " from 0 returns
    // 1234, with at on the trailing space.
    if (at == start || at - start > 12) return std::nullopt;
    return std::stoll(text.substr(start, at - start));
}

struct CrossReference {
    std::size_t table = 0;                 // where "xref" stands
    std::size_t table_end = 0;             // after its last entry
    std::vector<long long> offsets;        // per object number; -1 free
    std::vector<std::string> entries;      // the entries as they stand
};

std::optional<CrossReference> read_cross_reference(const std::string& pdf) {
    // rfind takes the last startxref, the one of the newest section of the file.
    const std::size_t mark = pdf.rfind("startxref");
    if (mark == std::string::npos) return std::nullopt;
    std::size_t at = mark + 9;
    const std::optional<long long> table = number_at(pdf, at);
    // The table must start inside the file and before the startxref that names it.
    if (!table || *table <= 0 || static_cast<std::size_t>(*table) >= mark) return std::nullopt;
    CrossReference xref;
    xref.table = static_cast<std::size_t>(*table);
    // Only a classic "xref" table at exactly that offset is read. A cross-reference stream is
    // refused.
    if (pdf.compare(xref.table, 4, "xref") != 0) return std::nullopt;
    at = xref.table + 4;
    const std::optional<long long> first = number_at(pdf, at);
    const std::optional<long long> count = number_at(pdf, at);
    // A single subsection starting at object 0 is required, so an entry's index in offsets is its
    // object number.
    if (!first || *first != 0 || !count || *count <= 0 || *count > 10000000) return std::nullopt;
    while (at < pdf.size() && is_space(pdf[at])) ++at;
    for (long long n = 0; n < *count; ++n) {
        // "oooooooooo ggggg n" and a two-byte end of line: 20 bytes.
        if (at + 20 > pdf.size()) return std::nullopt;
        const std::string entry = pdf.substr(at, 20);
        // Every entry is checked for the 20-byte shape: ten offset digits, a space at 10, five
        // generation digits, a space at 16 and a type byte at 17.
        if (entry[10] != ' ' || entry[16] != ' ' || (entry[17] != 'n' && entry[17] != 'f')) return std::nullopt;
        for (int i = 0; i < 10; ++i)
            if (entry[static_cast<std::size_t>(i)] < '0' || entry[static_cast<std::size_t>(i)] > '9')
                return std::nullopt;
        // Free entries are kept as -1 and are copied back byte for byte when the table is
        // rewritten.
        xref.offsets.push_back(entry[17] == 'n' ? std::stoll(entry.substr(0, 10)) : -1);
        xref.entries.push_back(entry);
        at += 20;
    }
    xref.table_end = at;
    // There must be a trailer after the table. A /Prev between the table and startxref means an
    // earlier table exists, which this rewrite does not carry, so the file is refused.
    if (pdf.find("trailer", at) == std::string::npos || pdf.find("/Prev", at) < mark) return std::nullopt;
    return xref;
}

// One ToUnicode object as Qt writes it: "N 0 obj\n<< /Length L >>\nstream\n"
// + L bytes + "\nendstream\nendobj".
struct MapObject {
    std::size_t start = 0;   // of "N 0 obj"
    std::size_t end = 0;     // after "endobj"
    std::string body;        // the stream's bytes
};

// The offset comes from the xref and must point inside the file. Offset 0 is refused.
std::optional<MapObject> read_map_object(const std::string& pdf, long long number, long long offset) {
    if (offset <= 0 || static_cast<std::size_t>(offset) >= pdf.size()) return std::nullopt;
    MapObject object;
    object.start = static_cast<std::size_t>(offset);
    const std::string head = std::to_string(number) + " 0 obj";
    // Generation 0 is required, since the head is matched as the literal "N 0 obj".
    if (pdf.compare(object.start, head.size(), head) != 0) return std::nullopt;
    std::size_t at = object.start + head.size();
    while (at < pdf.size() && is_space(pdf[at])) ++at;
    if (pdf.compare(at, 2, "<<") != 0) return std::nullopt;
    const std::size_t dictionary_end = pdf.find(">>", at);
    if (dictionary_end == std::string::npos) return std::nullopt;
    // The dictionary text runs to the first ">>". It must hold exactly the key /Length followed by
    // a direct number.
    std::istringstream dictionary(pdf.substr(at + 2, dictionary_end - at - 2));
    std::string key;
    long long length = -1;
    if (!(dictionary >> key) || key != "/Length" || !(dictionary >> length) || length < 0) return std::nullopt;
    std::string rest;
    if (dictionary >> rest) return std::nullopt;   // a filter or an indirect length: not ours to read
    at = dictionary_end + 2;
    while (at < pdf.size() && (pdf[at] == ' ' || pdf[at] == '\n' || pdf[at] == '\r')) ++at;
    if (pdf.compare(at, 6, "stream") != 0) return std::nullopt;
    at += 6;
    // "stream" must be followed by CRLF or LF. A lone CR is refused.
    if (pdf.compare(at, 2, "\r\n") == 0) at += 2;
    else if (at < pdf.size() && pdf[at] == '\n') ++at;
    else return std::nullopt;
    // The declared length must fit inside the file.
    if (at + static_cast<std::size_t>(length) > pdf.size()) return std::nullopt;
    object.body = pdf.substr(at, static_cast<std::size_t>(length));
    const std::size_t stream_end = pdf.find("endstream", at + static_cast<std::size_t>(length));
    const std::size_t object_end = pdf.find("endobj", at + static_cast<std::size_t>(length));
    if (stream_end == std::string::npos || object_end == std::string::npos || object_end < stream_end)
        return std::nullopt;
    // Only whitespace may sit between the stream bytes and "endstream", so /Length must be exact.
    for (std::size_t k = at + static_cast<std::size_t>(length); k < stream_end; ++k)
        if (!is_space(pdf[k])) return std::nullopt;
    // Only streams holding a CMap qualify, so no other object is ever rewritten.
    if (object.body.find("begincmap") == std::string::npos) return std::nullopt;
    // start and end bound the span the rebuilt object will overwrite.
    object.end = object_end + 6;
    return object;
}

// ---- the character map ------------------------------------------------------------

std::optional<std::u16string> hex_units(const std::string& hex) {
    // Four hex digits per unit. Example: "00410042" gives units 0x0041 and 0x0042. An odd length
    // or a non-hex byte gives nullopt.
    if (hex.empty() || hex.size() % 4 != 0) return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        unsigned value = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            const char c = hex[k];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
            else return std::nullopt;
        }
        units += static_cast<char16_t>(value);
    }
    return units;
}

// The inverse of hex_units: four uppercase digits per unit.
std::string hex_of(const std::u16string& units) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (char16_t unit : units)
        for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(unit >> shift) & 0xF];
    return hex;
}

struct Token {
    enum Kind { hex, open, close, word } kind;
    std::string text;
};

// Splits the CMap into hex strings, brackets and words. "<<" and ">>" fall into words, so
// dictionary brackets never read as hex. An unclosed '<' makes the whole text unreadable.
std::optional<std::vector<Token>> tokens_of(const std::string& text) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (is_space(c)) {
            ++at;
        } else if (c == '<' && at + 1 < text.size() && text[at + 1] != '<') {
            const std::size_t end = text.find('>', at);
            if (end == std::string::npos) return std::nullopt;
            tokens.push_back({Token::hex, text.substr(at + 1, end - at - 1)});
            at = end + 1;
        } else if (c == '[' || c == ']') {
            tokens.push_back({c == '[' ? Token::open : Token::close, {}});
            ++at;
        } else {
            const std::size_t start = at;
            while (at < text.size() && !is_space(text[at]) && text[at] != '[' && text[at] != ']' &&
                   !(text[at] == '<' && at + 1 < text.size() && text[at + 1] != '<'))
                ++at;
            tokens.push_back({Token::word, text.substr(start, at - start)});
        }
    }
    return tokens;
}

// The map's code -> text entries; nullopt when a part cannot be read.
std::optional<std::map<unsigned, std::u16string>> read_entries(const std::string& body) {
    // Only bfchar and bfrange sections are read. Hex tokens elsewhere, such as code space ranges,
    // are skipped because the loop acts only on words.
    const std::optional<std::vector<Token>> tokens = tokens_of(body);
    if (!tokens) return std::nullopt;
    std::map<unsigned, std::u16string> entries;
    const std::vector<Token>& t = *tokens;
    auto code_of = [](const Token& token) -> std::optional<unsigned> {
        if (token.kind != Token::hex) return std::nullopt;
        const auto units = hex_units(token.text);
        if (!units || units->size() != 1) return std::nullopt;
        return static_cast<unsigned>((*units)[0]);
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Token::word) continue;
        if (t[i].text == "beginbfchar") {
            // Reads source and destination two tokens at a time. The source must be one 16-bit
            // unit, while the destination may be several units. A later entry for the same code
            // replaces an earlier one.
            for (++i; i < t.size() && !(t[i].kind == Token::word && t[i].text == "endbfchar"); i += 2) {
                if (i + 1 >= t.size()) return std::nullopt;
                const auto code = code_of(t[i]);
                const auto text = t[i + 1].kind == Token::hex ? hex_units(t[i + 1].text) : std::nullopt;
                if (!code || !text) return std::nullopt;
                entries[*code] = *text;
            }
        } else if (t[i].text == "beginbfrange") {
            // Each range is a low code, a high code, then either an array of destinations or one
            // starting destination.
            for (++i; i < t.size() && !(t[i].kind == Token::word && t[i].text == "endbfrange");) {
                if (i + 2 >= t.size()) return std::nullopt;
                const auto low = code_of(t[i]);
                const auto high = code_of(t[i + 1]);
                if (!low || !high || *high < *low) return std::nullopt;
                i += 2;
                if (t[i].kind == Token::open) {
                    ++i;
                    // Array form: one destination per code, then a closing bracket. Example:
                    // <0001> <0003> [<0041> <0042> <0043>] maps three codes; an array with fewer
                    // elements makes the map unreadable.
                    for (unsigned code = *low; code <= *high; ++code, ++i) {
                        if (i >= t.size() || t[i].kind != Token::hex) return std::nullopt;
                        const auto text = hex_units(t[i].text);
                        if (!text) return std::nullopt;
                        entries[code] = *text;
                    }
                    if (i >= t.size() || t[i].kind != Token::close) return std::nullopt;
                    ++i;
                } else {
                    auto text = t[i].kind == Token::hex ? hex_units(t[i].text) : std::nullopt;
                    if (!text) return std::nullopt;
                    // Increment form: the last unit of the destination rises by one per code.
                    // Example: <0010> <0012> <0041> maps 0x10 to 0x41, 0x11 to 0x42 and 0x12 to
                    // 0x43.
                    for (unsigned code = *low; code <= *high; ++code) {
                        entries[code] = *text;
                        text->back() = static_cast<char16_t>(text->back() + 1);
                    }
                    ++i;
                }
            }
        }
    }
    return entries;
}

// The one character a map entry's text stands for; 0 for more or none.
char32_t single_character(const std::u16string& text) {
    // A single non-surrogate unit, or a high and low surrogate pair decoded. Example: D840 DC00
    // gives 0x10000 + (0x40 << 10) = 0x20000.
    if (text.size() == 1 && (text[0] < 0xD800 || text[0] > 0xDFFF)) return text[0];
    if (text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
    return 0;
}

// The map body with its entries mended; nullopt when none needs it. With
// the printed text known, an entry that names a character never printed is
// mapped to the printed character the font draws with the same glyph (户
// and 戶 share one glyph in a Simplified Chinese face, and 戶 comes first
// in its character map). Without it, or where no printed character shares
// the glyph, a radical is mapped to its ideograph.
std::optional<std::string> mended_map(const std::string& body, const std::string& font_name,
                                      const std::u32string& printed, const std::u32string& printed_sorted) {
    // Any unreadable part leaves the map as it is.
    std::optional<std::map<unsigned, std::u16string>> entries = read_entries(body);
    if (!entries) return std::nullopt;
    bool changed = false;
    for (auto& [code, text] : *entries) {
        const char32_t mapped = single_character(text);
        if (mapped == 0) continue;
        char32_t ideograph = 0;
        // Only characters that were never printed are remapped through a printed twin. An empty
        // printed text skips this step.
        if (!printed.empty() && !std::binary_search(printed_sorted.begin(), printed_sorted.end(), mapped))
            ideograph = ideograph_glyphs().printed_twin(mapped, printed, font_name);
        // The radical fallback also applies when a printed text was given but no printed character
        // shares the glyph.
        if (ideograph == 0 && is_radical(mapped)) ideograph = ideograph_for_radical(mapped, font_name);
        if (ideograph == 0) continue;
        text.clear();
        // Written back as UTF-16, using a surrogate pair beyond 0xFFFF.
        if (ideograph > 0xFFFF) {
            const char32_t v = ideograph - 0x10000;
            text += static_cast<char16_t>(0xD800 + (v >> 10));
            text += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            text += static_cast<char16_t>(ideograph);
        }
        changed = true;
    }
    // An unchanged map gives nullopt, so its object is left as it is in the file.
    if (!changed) return std::nullopt;

    // The same map head and tail around the entries, one code to a line.
    std::size_t first = std::string::npos;
    // The earlier of the two section words; min with npos handles a word that is absent.
    for (const char* word : {"beginbfchar", "beginbfrange"}) first = std::min(first, body.find(word));
    std::size_t last = body.rfind("endbfrange");
    const std::size_t last_char = body.rfind("endbfchar");
    // The later of the two section end words.
    if (last == std::string::npos || (last_char != std::string::npos && last_char > last)) last = last_char;
    if (first == std::string::npos || last == std::string::npos) return std::nullopt;
    // Moves back to the newline before the first section word, because the entry count stands on
    // that word's line. Everything from the first section line through the last section's end line
    // is replaced by the rebuilt blocks.
    first = body.rfind('\n', first);   // the count stands before the word
    if (first == std::string::npos) return std::nullopt;
    // The cut ends after the line holding the last end word.
    last = body.find('\n', last);
    if (last == std::string::npos) return std::nullopt;

    std::string out = body.substr(0, first + 1);
    auto entry = entries->begin();
    while (entry != entries->end()) {
        std::string block;
        int in_block = 0;
        // Every entry, ranges included, is written as one bfchar line, at most 100 per block.
        // Example: 250 entries give blocks of 100, 100 and 50.
        for (; entry != entries->end() && in_block < 100; ++entry, ++in_block)
            block += "<" + hex_of(std::u16string(1, static_cast<char16_t>(entry->first))) + "> <" +
                     hex_of(entry->second) + ">\n";
        out += std::to_string(in_block) + " beginbfchar\n" + block + "endbfchar\n";
    }
    // Everything after the last section line, such as the map's closing operators, is copied
    // unchanged.
    out += body.substr(last + 1);
    return out;
}

} // namespace

// Anything outside the radical range returns 0, so callers can use 0 as "no ideograph".
char32_t ideograph_for_radical(char32_t code, const std::string& font_name) {
    if (!is_radical(code)) return 0;
    if (code >= kangxi_first) {
        // Every Kangxi radical has its ideograph as its compatibility form.
        const char32_t one[] = {code};
        // NFKC folds a Kangxi radical to its ideograph. If folding gives several codes or the same
        // code, the glyph lookup decides instead.
        const QString folded = QString::fromUcs4(one, 1).normalized(QString::NormalizationForm_KC);
        const QList<uint> folded_codes = folded.toUcs4();
        if (folded_codes.size() == 1 && folded_codes.front() != code) return folded_codes.front();
    }
    return ideograph_glyphs().ideograph_for(code, font_name);
}

// Returns the whole rewritten file, or nullopt when nothing needs mending or the layout is not the
// expected one.
std::optional<std::string> mended_pdf_text_layer(const std::string& pdf, const std::string& printed_text) {
    // The printed characters once each, in the order printed (the first of
    // two that share a glyph wins), and sorted for the lookups.
    std::u32string printed;
    std::u32string printed_sorted;
    // The printed text is read as UTF-8 and control characters are dropped. printed keeps first
    // occurrences in order, and printed_sorted stays sorted through binary insertion.
    for (char32_t c : QString::fromUtf8(printed_text.data(), static_cast<qsizetype>(printed_text.size())).toUcs4()) {
        if (c < U' ') continue;
        const auto at = std::lower_bound(printed_sorted.begin(), printed_sorted.end(), c);
        if (at != printed_sorted.end() && *at == c) continue;
        printed_sorted.insert(at, c);
        printed += c;
    }
    // The file must begin with the "%PDF-" header.
    if (pdf.rfind("%PDF-", 0) != 0) return std::nullopt;
    const std::optional<CrossReference> xref = read_cross_reference(pdf);
    if (!xref) return std::nullopt;

    // Each font's ToUnicode object and the font's name.
    struct Replacement {
        std::size_t start, end;
        std::string text;
    };
    std::vector<Replacement> replacements;
    std::size_t at = 0;
    // Only /ToUnicode keys before the xref table count. Each one is followed by an indirect
    // reference whose object number is read.
    while ((at = pdf.find("/ToUnicode", at)) != std::string::npos && at < xref->table) {
        std::size_t k = at + 10;
        at = k;
        const std::optional<long long> number = number_at(pdf, k);
        // Object 0 and numbers past the table are skipped.
        if (!number || *number <= 0 || *number >= static_cast<long long>(xref->offsets.size())) continue;
        // The font name is taken only when /BaseFont stands after the last "<<" before the
        // reference, so it belongs to the same dictionary.
        const std::size_t dictionary = pdf.rfind("<<", at);
        const std::size_t base = pdf.rfind("/BaseFont", at);
        std::string font_name;
        if (base != std::string::npos && dictionary != std::string::npos && base > dictionary) {
            std::size_t n = base + 9;
            while (n < pdf.size() && is_space(pdf[n])) ++n;
            if (n < pdf.size() && pdf[n] == '/') {
                // The name ends at whitespace or at a PDF delimiter.
                const std::size_t end = pdf.find_first_of(" \r\n\t/<>[]", n + 1);
                font_name = pdf.substr(n + 1, end == std::string::npos ? std::string::npos : end - n - 1);
            }
        }
        const std::optional<MapObject> object =
            read_map_object(pdf, *number, xref->offsets[static_cast<std::size_t>(*number)]);
        if (!object) continue;
        // Fonts that share one map object get it mended only once, using the first font's name.
        if (std::any_of(replacements.begin(), replacements.end(),
                        [&](const Replacement& r) { return r.start == object->start; }))
            continue;
        const std::optional<std::string> body = mended_map(object->body, font_name, printed, printed_sorted);
        if (!body) continue;
        // The object is rebuilt with LF line ends and a /Length that matches the new body.
        replacements.push_back({object->start, object->end,
                                std::to_string(*number) + " 0 obj\n<< /Length " + std::to_string(body->size()) +
                                    " >>\nstream\n" + *body + "\nendstream\nendobj"});
    }
    if (replacements.empty()) return std::nullopt;
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
    // Overlapping spans would corrupt the splice, so the whole mend is dropped.
    for (std::size_t i = 1; i < replacements.size(); ++i)
        if (replacements[i].start < replacements[i - 1].end) return std::nullopt;

    // Where a byte of the old file lands in the new one.
    auto moved = [&](std::size_t offset) {
        long long shift = 0;
        for (const Replacement& r : replacements)
            if (r.start < offset)
                shift += static_cast<long long>(r.text.size()) - static_cast<long long>(r.end - r.start);
        return static_cast<long long>(offset) + shift;
    };

    std::string out;
    out.reserve(pdf.size() + 4096);
    std::size_t copied = 0;
    for (const Replacement& r : replacements) {
        out.append(pdf, copied, r.start - copied);
        out += r.text;
        copied = r.end;
    }
    // Copies up to the old table but not the table itself, which is rewritten next.
    out.append(pdf, copied, xref->table - copied);

    // The cross-reference table with the moved offsets, then the trailer
    // and the table's new place.
    out += "xref\n0 " + std::to_string(xref->offsets.size()) + "\n";
    // The entry count and object numbers stay the same, so the trailer's /Size still holds.
    for (std::size_t n = 0; n < xref->offsets.size(); ++n) {
        // Free entries are copied as they were.
        if (xref->offsets[n] < 0) {
            out += xref->entries[n];
            continue;
        }
        char offset[16];
        // Ten zero-padded digits keep the 20-byte entry shape. The generation, type and line end
        // come from the old entry.
        std::snprintf(offset, sizeof offset, "%010lld", moved(static_cast<std::size_t>(xref->offsets[n])));
        out += offset + xref->entries[n].substr(10);
    }
    // The trailer between the old table and startxref is copied unchanged.
    const std::size_t mark = pdf.rfind("startxref");
    out.append(pdf, xref->table_end, mark - xref->table_end);
    // A fresh startxref points at the table's new offset. Anything after the old startxref is
    // dropped.
    out += "startxref\n" + std::to_string(moved(xref->table)) + "\n%%EOF\n";
    return out;
}

// Returns false and leaves the file as it is whenever reading, mending or writing fails.
bool mend_pdf_text_layer(const std::string& path, const std::string& printed_text) {
    std::string pdf;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A stream error other than reaching the end means the bytes may be incomplete, so nothing
        // is mended.
        if (!in.good() && !in.eof()) return false;
        pdf = bytes.str();
    }
    const std::optional<std::string> mended = mended_pdf_text_layer(pdf, printed_text);
    if (!mended) return false;

    // Written whole beside the file, then put in its place: a reader never
    // sees half a file, and a failure leaves the printed one as it was.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    struct stat original{};
    // Copies the original permission bits; otherwise the temporary keeps mkstemp's owner-only
    // mode.
    if (::stat(path.c_str(), &original) == 0) ::fchmod(fd, original.st_mode & 07777);
    std::size_t written = 0;
    while (written < mended->size()) {
        // Repeats partial writes and retries after EINTR. A zero or failed write stops the loop
        // and leaves the file short.
        const ssize_t n = ::write(fd, mended->data() + written, mended->size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // fsync makes the new bytes durable before the name is switched to them.
    const bool complete = written == mended->size() && ::fsync(fd) == 0;
    // On any failure the temporary is removed and the original file is left untouched.
    if (::close(fd) != 0 || !complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace platform::print
