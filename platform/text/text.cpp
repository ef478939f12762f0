/*
 * Turns text between GBK and UTF-8 through iconv, and numbers to and from text. Both directions of
 * encoding go through convert, which drains iconv into a 1 KB buffer per call and either writes
 * '?' for each bad character (lenient) or gives up (strict). Number output goes through
 * shortest_decimal, which splits the shortest round-trip text into digits and an exponent, and
 * plain_text, which writes those digits without an exponent. fixed_text rounds on those digits,
 * and round_half_away, shown_text and stored_number build on it. to_number reads the longest
 * numeric prefix, while read_typed_figure accepts only a whole text that is a number.
 */
#include "platform/text/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iconv.h>
#include <locale.h>

namespace platform::text {

namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte),
// so that a character GBK cannot hold becomes one '?', not one per byte.
std::size_t utf8_sequence_length(unsigned char lead) {
    // 0xF0..0xF4 lead 4 bytes, 0xE0..0xEF lead 3 (for example 0xE4) and 0xC2..0xDF lead 2. Any
    // other byte (a continuation byte, 0xC0, 0xC1 or 0xF5 and above) counts as a one-byte
    // character.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

// Gives nullopt when iconv_open cannot open this pair of encodings, or in strict mode at the first
// bad or cut-short sequence.
std::optional<std::string> convert(std::string_view in, const char* to, const char* from, bool lenient,
                                   bool from_utf8) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    std::array<char, 1024> buf;
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    bool ok = true;
    while (left > 0) {
        char* dst = buf.data();
        std::size_t room = buf.size();
        std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        // errno is saved at once, before the append below can change it.
        int error = errno;
        // The text converted before a bad byte is kept, even when the call failed.
        out.append(buf.data(), dst);
        // E2BIG only means the buffer filled, so the loop drains it and calls iconv again from
        // where it stopped.
        if (rc != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        // EILSEQ (a byte that cannot be converted) or EINVAL (cut short at the end).
        if (!lenient) {
            ok = false;
            break;
        }
        out += '?';
        std::size_t skip = 1;
        // A sequence cut short at the end of the input: the whole rest becomes the single '?'.
        if (error == EINVAL) skip = left;
        else if (from_utf8) {
            // Skips the lead byte and then only continuation bytes, up to the length the lead
            // declares, so the next character is not swallowed. For E4 B8 'A': two bytes go,
            // giving "?A".
            std::size_t length = utf8_sequence_length(static_cast<unsigned char>(*src));
            while (skip < length && skip < left && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        }
        src += skip;
        left -= skip;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The shortest text that reads back as `value`, split into its significant
// digits (no leading or trailing zeros, "0" for zero) and the decimal
// exponent of the first digit: value = 0.d1d2d3... * 10^point.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

// to_chars in scientific form without a precision gives the shortest text that reads back as the
// same double. For 12.5 that is "1.25e+01": digits "125", exponent 1, point 2.
Decimal shortest_decimal(double value) {
    std::array<char, 64> buf;
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string_view s(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    Decimal d;
    if (!s.empty() && s.front() == '-') {
        d.negative = true;
        s.remove_prefix(1);
    }
    std::size_t e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') d.digits += c;
    int exponent = 0;
    std::string_view exp_text = s.substr(e + 1);
    // The '+' is dropped because from_chars for an integer does not accept a leading '+'.
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    // One more than the exponent, because the digits are read as 0.d1d2...
    d.point = exponent + 1;
    return d;
}

// Writes 0.<digits> * 10^point in plain form with exactly `decimals` places
// (or as many as the digits need when decimals < 0).
std::string plain_text(bool negative, const std::string& digits, int point, int decimals) {
    // Digits "125" with point 2 give whole "12" and fraction "5". Digits "5" with point -1 give
    // "0" and "05" (0.05). Digits "1" with point 3 pad to "100".
    std::string whole, fraction;
    for (int i = 0; i < point; ++i)
        whole += i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    if (whole.empty()) whole = "0";
    for (int i = point; i < static_cast<int>(digits.size()); ++i)
        fraction += i < 0 ? '0' : digits[static_cast<std::size_t>(i)];
    // Pads with zeros or cuts digits off; cutting does not round, so fixed_text rounds the digits
    // before calling.
    if (decimals >= 0) fraction.resize(static_cast<std::size_t>(decimals), '0');
    std::string text = whole;
    if (!fraction.empty()) text += '.' + fraction;
    // Drops the sign when nothing but zeros is written, so no "-0.00".
    bool all_zero = text.find_first_not_of("0.") == std::string::npos;
    return negative && !all_zero ? '-' + text : text;
}

} // namespace

// The lenient forms turn each bad character into '?'; only the strict forms report failure.
std::string gbk_to_utf8(std::string_view gbk) { return *convert(gbk, "UTF-8", "GBK", true, false); }
std::string utf8_to_gbk(std::string_view utf8) { return *convert(utf8, "GBK", "UTF-8", true, true); }
std::optional<std::string> gbk_to_utf8_strict(std::string_view gbk) {
    return convert(gbk, "UTF-8", "GBK", false, false);
}
std::optional<std::string> utf8_to_gbk_strict(std::string_view utf8) {
    return convert(utf8, "GBK", "UTF-8", false, true);
}

TypedFigure read_typed_figure(std::string_view text) {
    const std::string trimmed = trim(text);
    if (trimmed.empty()) return {};
    const TypedFigure not_number{TypedFigure::Kind::not_number, 0};
    bool digits = false, point = false;
    std::size_t exponent = std::string::npos;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        // A sign may stand first, or right after the 'e'.
        const bool sign_place = i == 0 || (exponent != std::string::npos && i == exponent + 1);
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point && exponent == std::string::npos) point = true;
        else if ((c == 'e' || c == 'E') && digits && exponent == std::string::npos) exponent = i;
        else if (!((c == '-' || c == '+') && sign_place)) return not_number;
    }
    // Rejects a text with no digit and one that ends in its 'e', such as "1e".
    if (!digits || (exponent != std::string::npos && exponent + 1 == trimmed.size())) return not_number;
    const char* first = trimmed.data();
    const char* last = trimmed.data() + trimmed.size();
    // from_chars does not take a leading '+'. A "+-" cannot reach here, because '-' at index 1 is
    // no sign place.
    if (*first == '+') ++first;
    const bool negative = *first == '-';
    const bool plain = exponent == std::string::npos;
    double value = 0;
    const auto [end, error] =
        std::from_chars(first, last, value, plain ? std::chars_format::fixed : std::chars_format::general);
    if (end != last) return not_number;
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: too large for any box, unless it is too small
        // to hold (a negative exponent, or no whole digit but 0), which is
        // nothing anyone types.
        const std::string mantissa = trimmed.substr(0, exponent);
        // Whether a nonzero digit stands before the point. A plain text of hundreds of digits
        // passes as HUGE_VAL; "0.000…1" does not.
        const bool whole = mantissa.find_first_of("123456789") < mantissa.find('.');
        const bool shrinks = !plain && trimmed.find('-', exponent) != std::string::npos;
        if (!whole || shrinks) return not_number;
        return {TypedFigure::Kind::notation, negative ? -HUGE_VAL : HUGE_VAL};
    }
    if (error != std::errc()) return not_number;
    if (!std::isfinite(value)) return {TypedFigure::Kind::notation, value};
    // Any exponent form is notation even when it fits in a double: "1e2" gives notation 100.
    if (!plain) return {TypedFigure::Kind::notation, value};
    // "-0" gives +0.0.
    return {TypedFigure::Kind::number, value == 0.0 ? 0.0 : value};
}

std::optional<double> typed_number(std::string_view text) {
    const TypedFigure figure = read_typed_figure(text);
    if (figure.kind != TypedFigure::Kind::number) return std::nullopt;
    return figure.value;
}

double to_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    // start is taken after the blanks, so the sign belongs to the prefix.
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Covers "", ".", "-" and "abc"; "inf" and "nan" land here too and read as 0.
    if (digits == 0) return 0.0;
    // An exponent counts only when at least one digit follows it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && is_digit(text[j])) {
            while (j < text.size() && is_digit(text[j])) ++j;
            i = j;
        }
    }
    // strtod_l with the "C" locale: the decimal point is '.' whatever the
    // program's locale is; overflow gives +-HUGE_VAL and underflow 0.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // The copy ends the text with a NUL for strtod_l and cuts it at the scanned prefix. So "12abc"
    // reads 12, and "0x10" reads only "0" instead of being taken as hex.
    std::string prefix(text.substr(start, i - start));
    double value = strtod_l(prefix.c_str(), nullptr, c_locale);
    return value == 0.0 ? 0.0 : value;
}

long long to_integer(std::string_view text) {
    double value = std::trunc(to_number(text));
    // 2^63 is the first double above the long long range; converting it or anything larger would
    // not fit, hence the clamp.
    if (value >= 9223372036854775808.0) return LLONG_MAX;
    if (value <= -9223372036854775808.0) return LLONG_MIN;
    return static_cast<long long>(value);
}

std::string number_text(double value) {
    if (!std::isfinite(value)) {
        // A non-finite value becomes "inf", "-inf" or "nan".
        std::array<char, 16> buf;
        auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
        return std::string(buf.data(), res.ptr);
    }
    // Also catches -0.0, which would otherwise go through shortest_decimal and split into a sign
    // and digit "0".
    if (value == 0.0) return "0";
    Decimal d = shortest_decimal(value);
    return plain_text(d.negative, d.digits, d.point, -1);
}

std::string fixed_text(double value, int decimals) {
    if (!std::isfinite(value)) return number_text(value);
    if (decimals < 0) decimals = 0;
    Decimal d = shortest_decimal(value);
    if (value == 0.0) return plain_text(false, "0", 1, decimals);
    // Round the shortest decimal text, not value * 10^n: the text is what
    // people see (2.675), the binary value lies just below it (2.67499...).
    int keep = d.point + decimals; // significant digits that stay
    if (keep < static_cast<int>(d.digits.size())) {
        // The value is below a tenth of the last place, for example 0.0004 at 2 places: "0.00".
        if (keep < 0) return plain_text(false, "0", 1, decimals);
        bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
        d.digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
                d.digits[static_cast<std::size_t>(i--)] = '0';
            // A carry through all nines: 9.995 at 2 places turns "999" into "000", then a '1' is
            // put in front, giving "1000" with point 2 and so "10.00".
            if (i >= 0) ++d.digits[static_cast<std::size_t>(i)];
            else {
                d.digits.insert(0, 1, '1');
                ++d.point;
            }
        }
        // keep was 0 and the value rounded down (0.004 at 2 places): zero, written without a sign.
        if (d.digits.empty()) return plain_text(false, "0", 1, decimals);
    }
    return plain_text(d.negative, d.digits, d.point, decimals);
}

double round_half_away(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    std::string text = fixed_text(value, decimals);
    double rounded = 0.0;
    // from_chars reads the '-' of a negative text, so the sign survives the round trip.
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

std::string shown_text(double value, int at_least, int at_most) {
    std::string text = fixed_text(value, at_most);
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return text;
    std::size_t keep = text.size();
    while (keep > point + 1 + static_cast<std::size_t>(std::max(at_least, 0)) && text[keep - 1] == '0') --keep;
    // With at_least 0, "3.000" would be left as "3."; this gives "3".
    if (keep == point + 1) --keep; // no decimals left: no point either
    return text.substr(0, keep);
}

std::string stored_number(double value, int decimals) { return number_text(round_half_away(value, decimals)); }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Only ASCII letters fold, so GBK and UTF-8 bytes compare unchanged.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string trim(std::string_view text) {
    // A text of nothing but blanks gives the empty string.
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

} // namespace platform::text
