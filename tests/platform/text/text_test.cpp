/*
 * Tests the platform text helpers: GBK and UTF-8 conversion in a lenient and a strict form, the
 * number and integer readers, the number-to-text writers, half-away rounding, the tolerance-based
 * comparisons with zero, the reader of typed figures, and case-insensitive comparison and
 * trimming. Most tests run a table of inputs through one function and compare exact results, so
 * each table serves as the list of edge cases the function must keep. The lenient conversions put
 * '?' where a character cannot be carried over, and the strict ones return an empty optional for
 * the whole input instead.
 */
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace platform::text;

// On text that converts fully, the lenient and strict forms must give the same bytes, and empty
// input gives empty output.
TEST(Gbk, ConvertsBothWays) {
    const std::string gbk = "\xB9\xDC\xC0\xED\xD4\xB1 ok"; // 管理员 ok
    EXPECT_EQ(utf8_to_gbk("管理员 ok"), gbk);
    EXPECT_EQ(gbk_to_utf8(gbk), "管理员 ok");
    EXPECT_EQ(utf8_to_gbk_strict("管理员 ok"), gbk);
    EXPECT_EQ(gbk_to_utf8_strict(gbk), "管理员 ok");
    EXPECT_EQ(utf8_to_gbk(""), "");
    // Long enough to need more than one pass of the conversion buffer.
    std::string long_text;
    for (int i = 0; i < 1000; ++i) long_text += "收银台";
    // The round trip must be exact: 1000 repeats of three characters is 3000 characters, 9000
    // UTF-8 bytes one way and 6000 GBK bytes the other.
    EXPECT_EQ(gbk_to_utf8(utf8_to_gbk(long_text)), long_text);
}

TEST(Gbk, UnconvertibleBytesBecomeQuestionMarksOrFailStrictly) {
    struct Case {
        std::string utf8_in;
        std::string gbk_out;
    };
    // Each bad spot becomes exactly one '?', however many bytes it spans, and the strict form
    // rejects the whole input rather than returning the part it could convert.
    const Case to_gbk[] = {
        {"a\xF0\x9F\x98\x80z", "a?z"},  // a character GBK lacks is one '?'
        {"a\xFFz", "a?z"},              // a byte that is not UTF-8
        {"中\xE4\xB8", "\xD6\xD0?"},     // cut short at the end
        {"\xE4"
         "AB",
         "?AB"},           // a broken sequence takes no good byte with it
    };
    for (const Case& c : to_gbk) {
        EXPECT_EQ(utf8_to_gbk(c.utf8_in), c.gbk_out);
        EXPECT_FALSE(utf8_to_gbk_strict(c.utf8_in).has_value());
    }
    // In the other direction, 0xFF cannot start a GBK character, and the lenient and strict forms
    // split the same way as above.
    EXPECT_EQ(gbk_to_utf8("a\xFFz"), "a?z");
    EXPECT_EQ(gbk_to_utf8("ab\xD6"), "ab?"); // a lead byte without its trail byte
    EXPECT_FALSE(gbk_to_utf8_strict("ab\xD6").has_value());
    EXPECT_FALSE(gbk_to_utf8_strict("a\xFFz").has_value());
}

// to_number never fails; it returns 0 when no digits lead the text. Hex, inf, nan and full-width
// digits count as no number. An exponent with no digits is dropped, so "1e" and "1ex" read as 1. A
// comma or a second point ends the number, so "1,234" reads as 1.
TEST(Numbers, ToNumberReadsTheLongestNumericPrefix) {
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"+", 0},
        {"--5", 0},
        {"- 5", 0},
        {"0x1A", 0},
        {"inf", 0},
        {"nan", 0},
        {"１２", 0},
        {"12abc", 12},
        {"  -3.5  ", -3.5},
        {"\t42\r\n", 42},
        {"+7", 7},
        {".5", 0.5},
        {"5.", 5},
        {"-.25", -0.25},
        {"1e3", 1000},
        {"2E-2", 0.02},
        {"1e", 1},
        {"1e+", 1},
        {"1ex", 1},
        {"1,234", 1},
        {"1.2.3", 1.2},
        {"12.50元", 12.5},
        {"0.1", 0.1},
        {"123456789.123456789", 123456789.123456789},
    };
    for (auto& c : cases) EXPECT_EQ(to_number(c.text), c.value) << '"' << c.text << '"';
    // "-0" reads as positive zero, so no minus sign can come back when the value is written out
    // again.
    EXPECT_FALSE(std::signbit(to_number("-0")));
    // Overflow gives infinity and underflow gives zero, not an error.
    EXPECT_EQ(to_number("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(to_number("1e-400"), 0.0);
}

// to_integer truncates toward zero, so "-0.5" gives 0. The value passes through a double, so
// 9007199254740993 comes back as 9007199254740992. Values out of range clamp to LLONG_MAX or
// LLONG_MIN.
TEST(Numbers, ToIntegerTruncatesTowardZeroAndClamps) {
    struct {
        const char* text;
        long long value;
    } cases[] = {
        {"12.9", 12},
        {"-12.9", -12},
        {"0.999", 0},
        {"-0.5", 0},
        {"abc", 0},
        {"  42  ", 42},
        {"9007199254740993", 9007199254740992},
        {"1e30", LLONG_MAX},
        {"-1e30", LLONG_MIN},
        {"9223372036854775807", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
    };
    for (auto& c : cases) EXPECT_EQ(to_integer(c.text), c.value) << c.text;
}

// number_text never uses an exponent or trailing zeros, and gives the fewest digits that read back
// as the same double. That is why 0.1 + 0.2 needs all 17 digits, while -0.0 prints as "0".
TEST(Numbers, NumberTextIsPlainAndShortest) {
    struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},
        {3.0, "3"},
        {-0.0, "0"},
        {0.0, "0"},
        {1e20, "100000000000000000000"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.5e-7, "0.00000015"},
        {1e-5, "0.00001"},
        {-1234.5, "-1234.5"},
        {123456789012.0, "123456789012"},
        {100.0, "100"},
        {1e21, "1000000000000000000000"},
        {-0.001, "-0.001"},
        {123.456, "123.456"},
    };
    for (auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;

    // The smallest subnormal is written out in full: "0." then 323 zeros then "5", 2 + 323 + 1 =
    // 326 characters.
    std::string tiny = number_text(5e-324);
    EXPECT_EQ(tiny.size(), 326u);
    EXPECT_EQ(tiny.substr(0, 5), "0.000");
    EXPECT_EQ(tiny.back(), '5');
    // The largest double is 17 significant digits followed by 292 zeros, 309 digits before the
    // point.
    EXPECT_EQ(number_text(1.7976931348623157e308), "17976931348623157" + std::string(292, '0'));
}

// Takes 20000 arbitrary bit patterns as doubles and skips the ones that are not finite. Every
// finite value's text must have no exponent, comma or plus sign, and must read back as exactly the
// same value.
TEST(Numbers, NumberTextReadsBackAsTheSameValue) {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        // A fixed-seed congruential step keeps the run repeatable. Copying its bits into a double
        // gives arbitrary values rather than only ones near 1.
        state = state * 6364136223846793005u + 1442695040888963407u;
        double v;
        std::memcpy(&v, &state, sizeof v);
        if (!std::isfinite(v)) continue;
        std::string text = number_text(v);
        ASSERT_EQ(text.find_first_of("eE,+"), std::string::npos) << text;
        ASSERT_EQ(to_number(text), v == 0.0 ? 0.0 : v) << text;
    }
}

// fixed_text rounds the shortest decimal text, not the binary value. For example, 2.675 is held as
// slightly less than 2.675 yet gives "2.68". 0.49999999999999994 has its own text, so it gives
// "0". A result that rounds to zero loses its sign, so -0.004 at two decimals gives "0.00" but
// -0.005 gives "-0.01".
TEST(Numbers, FixedTextRoundsHalfAwayFromZeroOnTheDecimalText) {
    struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},
        {-2.5, 0, "-3"},
        {0.125, 2, "0.13"},
        {2.5, 0, "3"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {0.49999999999999994, 0, "0"},
        {1.45, 1, "1.5"},
        {-1.005, 2, "-1.01"},
        {-0.004, 2, "0.00"},
        {-0.005, 2, "-0.01"},
        {9.995, 2, "10.00"},
        {999.9999951, 5, "1000.00000"},
        {3, 2, "3.00"},
        {0, 5, "0.00000"},
        {-0.0, 2, "0.00"},
        {1e20, 2, "100000000000000000000.00"},
        {1.23456789, 5, "1.23457"},
        {0.0001, 2, "0.00"},
        {0.0005, 3, "0.001"},
        {0.00049, 3, "0.000"},
        {12.345, 0, "12"},
        {0.1 + 0.2, 2, "0.30"},
        {1234567.891, 2, "1234567.89"},
        {1.000005, 5, "1.00001"},
        {0.07, 1, "0.1"},
        {-99.5, 0, "-100"},
        {5e-324, 2, "0.00"},
    };
    for (auto& c : cases) EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << c.value << " @" << c.decimals;
    // In these cases money_text and quantity_text give the same results as fixed_text at two and
    // at five decimals.
    EXPECT_EQ(money_text(1.005), "1.01");
    EXPECT_EQ(quantity_text(2.0000051), "2.00001");
}

// round_half_away returns the double nearest the rounded decimal text, so the result compares
// equal to the literal 2.68 and -0.004 becomes zero.
TEST(Numbers, RoundHalfAwayGivesTheRoundedValue) {
    struct {
        double value;
        int decimals;
        double rounded;
    } cases[] = {
        {2.675, 2, 2.68}, {1.005, 2, 1.01},           {-2.5, 0, -3}, {0.125, 2, 0.13},
        {-0.004, 2, 0},   {123.456789, 5, 123.45679}, {7, 2, 7},
    };
    for (auto& c : cases) EXPECT_EQ(round_half_away(c.value, c.decimals), c.rounded) << c.value;
}

// The bound is inclusive on both sides, and the tolerance lies below 1.1e-7.
TEST(Numbers, IsZeroWithinTheTolerance) {
    EXPECT_TRUE(is_zero(0.0));
    EXPECT_TRUE(is_zero(zero_tolerance));
    EXPECT_TRUE(is_zero(-zero_tolerance));
    EXPECT_FALSE(is_zero(1.1e-7));
    EXPECT_FALSE(is_zero(-0.01));
}

// Every comparison keeps the tolerance on the same side as is_zero: the
// boundary itself counts as zero, just beyond it does not, and a NaN
// answers false everywhere.
TEST(Numbers, ComparisonsAgainstZeroWithinTheTolerance) {
    const double t = zero_tolerance;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row gives a value and what above_zero, below_zero, at_most_zero and at_least_zero must
    // answer for it.
    struct {
        double value;
        bool above, below, at_most, at_least;
    } cases[] = {
        {0.0, false, false, true, true},   {t, false, false, true, true},      {-t, false, false, true, true},
        {2 * t, true, false, false, true}, {-2 * t, false, true, true, false}, {0.01, true, false, false, true},
        {nan, false, false, false, false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(above_zero(c.value), c.above) << c.value;
        EXPECT_EQ(below_zero(c.value), c.below) << c.value;
        EXPECT_EQ(at_most_zero(c.value), c.at_most) << c.value;
        EXPECT_EQ(at_least_zero(c.value), c.at_least) << c.value;
    }
    // Two numbers closer than the tolerance count as the same. A NaN is never the same as
    // anything, not even another NaN.
    EXPECT_TRUE(same_number(1.0, 1.0 + t / 2));
    EXPECT_TRUE(same_number(7.0, 7.0));
    EXPECT_FALSE(same_number(1.0, 1.001));
    EXPECT_FALSE(same_number(nan, nan));
}

// stored_number rounds half away once at the given decimals, then drops trailing zeros and a bare
// point. 99.99 - 100 is not exactly -0.01 in binary, but at seven decimals it is stored as
// "-0.01". 1.0000049 rounds to 1.00000 and is stored as "1".
TEST(Numbers, StoredNumberRoundsOnceAndDropsTrailingZeros) {
    struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {2.675, 2, "2.68"},  {3.10, 2, "3.1"},         {3, 2, "3"},     {-0.004, 2, "0"},
        {1.0000049, 5, "1"}, {1.000005, 5, "1.00001"}, {-2.5, 0, "-3"}, {99.99 - 100, 7, "-0.01"},
    };
    for (auto& c : cases) EXPECT_EQ(stored_number(c.value, c.decimals), c.text) << c.value << " @" << c.decimals;
}

// In these cases the second and third arguments act as the fewest and the most decimals shown. 10
// is padded to "10.00", 9.0909 is cut to "9.091", and -0.0004 shows without a sign.
TEST(Numbers, ShownTextKeepsTheDigitsTheColumnHolds) {
    struct {
        double value;
        const char* text;
    } cases[] = {{9.999, "9.999"},  {10, "10.00"},     {2.5, "2.50"},
                 {9.0909, "9.091"}, {-0.0004, "0.00"}, {12.34, "12.34"}};
    for (auto& c : cases) EXPECT_EQ(shown_text(c.value, 2, 3), c.text) << c.value;
    EXPECT_EQ(shown_text(7, 0, 3), "7");
}

// The one reader of typed figures: a plain number, or a number in a
// notation no box takes (an exponent, beyond a double), or no number.
TEST(Numbers, ATypedFigureIsReadOnceAsNumberNotationOrNoNumber) {
    using Kind = TypedFigure::Kind;
    // 400 nines are beyond the double range, so they read as notation with the value HUGE_VAL.
    const std::string nines(400, '9');
    struct {
        const char* typed;
        Kind kind;
        double value;
    } cases[] = {
        {"", Kind::empty, 0},
        {"  ", Kind::empty, 0},
        {"12", Kind::number, 12},
        {" -5 ", Kind::number, -5},
        {"+4.50", Kind::number, 4.5},
        {".5", Kind::number, 0.5},
        {"0x10", Kind::not_number, 0},
        {"abc", Kind::not_number, 0},
        {"12abc", Kind::not_number, 0},
        {"inf", Kind::not_number, 0},
        {"-infinity", Kind::not_number, 0},
        {"nan", Kind::not_number, 0},
        {"1.2.3", Kind::not_number, 0},
        {"--1", Kind::not_number, 0},
        {"1e", Kind::not_number, 0},
        {"e5", Kind::not_number, 0},
        {"1e-400", Kind::not_number, 0},
        {"1e2", Kind::notation, 100},
        {"1e308", Kind::notation, 1e308},
        {"-1e308", Kind::notation, -1e308},
        {"1e400", Kind::notation, HUGE_VAL},
        {"-1E+400", Kind::notation, -HUGE_VAL},
        {nines.c_str(), Kind::notation, HUGE_VAL},
    };
    // typed_number gives a value only for a plain number. So "1e2" reads as notation worth 100 but
    // typed_number refuses it. Underflow such as "1e-400" is no number, while overflow is notation
    // at infinity.
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const TypedFigure figure = read_typed_figure(c.typed);
        EXPECT_EQ(figure.kind, c.kind);
        if (c.kind == Kind::number || c.kind == Kind::notation) {
            EXPECT_EQ(figure.value, c.value);
        }
        EXPECT_EQ(typed_number(c.typed).has_value(), c.kind == Kind::number);
    }
}

// iequals folds only ASCII letter case. '[' and '{', and '@' and '`', differ in the same bit as
// letter case but are not letters, so they stay unequal. CJK text must match byte for byte.
TEST(Texts, IequalsAndTrim) {
    struct {
        const char* a;
        const char* b;
        bool equal;
    } cmp[] = {
        {"Possale", "POSSALE", true},
        {"", "", true},
        {"表单名称", "表单名称", true},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"[", "{", false},
        {"@", "`", false},
        {"a1", "A1", true},
    };
    for (auto& c : cmp) EXPECT_EQ(iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;

    struct {
        const char* in;
        const char* out;
    } trims[] = {
        {"  a b \t\r\n", "a b"}, {"", ""}, {" \t ", ""}, {"中文 ", "中文"}, {"x", "x"},
    };
    // trim removes spaces, tabs, CR and LF at both ends but keeps the inner space of "a b".
    for (auto& c : trims) EXPECT_EQ(trim(c.in), c.out);
}
