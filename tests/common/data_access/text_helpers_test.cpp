// The helpers that need no database: date and time texts, date arithmetic,
// picker replies, the sums over a list and what a box's text may hold.
#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/datetime.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using common::DateTime;
using namespace std::string_literals;

// Both checks refuse a value holding a control character such as \0, \x01, \x1b or \x7f with the
// same message, the box caption in quotes followed by the refusal text, and return "" when the
// value is accepted. The refusal comes before any length check, so 31 characters in a 20-long
// column still get this message. \r, \n, \t and characters above 0x7f are accepted.
TEST(BoxTexts, AControlCharacterNoBoxHoldsIsRefusedNamingTheBox) {
    platform::db::ColumnShape text;
    text.known = true;
    text.length = 20;
    platform::db::ColumnShape decimal;
    decimal.known = true;
    decimal.text = false;
    decimal.precision = 18;
    decimal.scale = 2;
    struct Case {
        std::string caption, value;
        platform::db::ColumnShape shape;
        std::string expected;
    };
    const std::string refused = "含有不能保存的控制字符，请修改！";
    const std::vector<Case> cases = {
        {"条形码", "69"s + '\0' + "01", text, "“条形码”" + refused},
        {"备注", "\0"s, text, "“备注”" + refused},
        {"联系人", "张\x01三", text, "“联系人”" + refused},
        {"电话", "123\x1b", text, "“电话”" + refused},
        {"传真", "8\x7f", text, "“传真”" + refused},
        {"单价", "1"s + '\0' + "2", decimal, "“单价”" + refused},
        // Before the length: the clerk learns what to take out first.
        {"备注", std::string(30, 'x') + "\x02", text, "“备注”" + refused},
        // A multi-line box holds these.
        {"备注", "第一行\r\n第二行\t完", text, ""},
        {"备注", "中文ÿ€", text, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + ": " + c.value);
        EXPECT_EQ(common::beyond_column_limit(c.caption, c.value, c.shape), c.expected);
        EXPECT_EQ(common::unholdable_characters(c.caption, c.value), c.expected);
    }
}

// date_text with a day count adds that many days and writes the date without leading zeros; 2000
// and 2008 have 29 February but 1900 does not, and 31 January 2009 plus 30 days is 2 March.
TEST(DateTexts, AddingDaysCrossesMonthsYearsAndLeapDays) {
    struct Case {
        DateTime from;
        int days;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{2009, 3, 7}, 0, "2009-3-7"},   {{2009, 2, 28}, 1, "2009-3-1"},   {{2008, 2, 28}, 1, "2008-2-29"},
        {{2000, 2, 28}, 1, "2000-2-29"}, {{1900, 2, 28}, 1, "1900-3-1"},   {{2009, 12, 31}, 1, "2010-1-1"},
        {{2008, 3, 1}, -1, "2008-2-29"}, {{2010, 1, 1}, -1, "2009-12-31"}, {{2008, 1, 1}, 366, "2009-1-1"},
        {{2009, 1, 31}, 30, "2009-3-2"},
    };
    for (const auto& c : cases) EXPECT_EQ(common::date_text(c.from, c.days), c.expected) << c.expected;
}

// time_text drops the seconds only when its second argument is true; datetime_text and
// sql_date_text pad to two digits, and date_text does not.
TEST(DateTexts, TimeAndDateTimeTextsArePadded) {
    const DateTime t{2009, 3, 7, 9, 5, 7};
    EXPECT_EQ(common::time_text(t), "09:05:07");
    EXPECT_EQ(common::time_text(t, false), "09:05:07");
    EXPECT_EQ(common::time_text(t, true), "09:05");
    EXPECT_EQ(common::datetime_text(t), "2009-03-07 09:05:07");
    EXPECT_EQ(common::sql_date_text(t), "2009-03-07");
    EXPECT_EQ(common::date_text(t), "2009-3-7");
    EXPECT_EQ(common::datetime_text(DateTime{2009, 12, 31, 23, 59, 59}), "2009-12-31 23:59:59");
}

// Accepted forms include dashes, a T or a space before the time, fractional seconds (which are
// dropped), surrounding blanks and the 年月日 form; a bare time takes the date of a default DateTime.
// Impossible dates or times such as 2009-02-29 or 24:00:00, and any other leading or trailing
// text, give nullopt.
TEST(DateTexts, ParsesTheFormsDatabasesAndPeopleWrite) {
    struct Case {
        std::string text;
        std::optional<DateTime> expected;
    };
    const DateTime default_date{};
    const std::vector<Case> cases = {
        {"2009-3-7", DateTime{2009, 3, 7}},
        {"2009-03-07", DateTime{2009, 3, 7}},
        {"2009-03-07 09:05:03", DateTime{2009, 3, 7, 9, 5, 3}},
        {"2009-03-07T09:05:03", DateTime{2009, 3, 7, 9, 5, 3}},
        {"2009-03-07 09:05:03.250", DateTime{2009, 3, 7, 9, 5, 3}},
        {" 2009-03-07 ", DateTime{2009, 3, 7}},
        {"2009年3月7日", DateTime{2009, 3, 7}},
        {"2008-02-29", DateTime{2008, 2, 29}},
        {"09:05:03", DateTime{default_date.year, default_date.month, default_date.day, 9, 5, 3}},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"2009-02-29", std::nullopt},
        {"1900-02-29", std::nullopt},
        {"2009-13-01", std::nullopt},
        {"2009-03-07 24:00:00", std::nullopt},
        {"2009-03-07 09:60", std::nullopt},
        {"2009-03-07x", std::nullopt},
        {"XS2009-03-07", std::nullopt},
        {"12.50", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(common::parse_datetime(c.text), c.expected) << "'" << c.text << "'";
}

// 2008-02-28 to 2008-03-01 is two days, 172800 seconds, because of 29 February.
TEST(DateTexts, SecondsArithmeticCrossesDaysAndYears) {
    const DateTime a{2009, 12, 31, 23, 59, 58};
    EXPECT_EQ(common::add_seconds(a, 3), (DateTime{2010, 1, 1, 0, 0, 1}));
    EXPECT_EQ(common::add_seconds(DateTime{2010, 1, 1, 0, 0, 1}, -3), a);
    EXPECT_EQ(common::seconds_between(a, DateTime{2010, 1, 1, 0, 0, 1}), 3);
    EXPECT_EQ(common::seconds_between(DateTime{2008, 2, 28}, DateTime{2008, 3, 1}), 2 * 86400);
    EXPECT_EQ(common::add_days(DateTime{2009, 3, 7, 9, 5, 3}, 1), (DateTime{2009, 3, 8, 9, 5, 3}));
}

// An empty reply, an id of 0 or -1, a leading zero as in "07", or a lone minus sign all return 0
// and leave the three texts alone.
TEST(PickerReply, NothingChosenChangesNothing) {
    for (const std::string reply : {"", "0|||", "0", "0|A|B|C", "07|A", "-1|A|B", "-|x"}) {
        std::string b = "b", c = "c", d = "d";
        EXPECT_EQ(common::apply_picker_reply(reply, &b, &c, &d), 0) << reply;
        EXPECT_EQ(b + c + d, "bcd") << reply;
    }
}

// The id is the whole-number part before the first bar, so 12.9 gives 12 and x12 gives 0. The
// parts after it go to b, c and d in turn: an empty part empties its text, a missing part leaves
// its text alone, and parts past the third are dropped.
TEST(PickerReply, PartsGoToTheGivenTextsAndThePartCountLimitsThem) {
    struct Case {
        std::string reply;
        long long id;
        std::string b, c, d;
    };
    const std::vector<Case> cases = {
        {"12|A|B", 12, "A", "B", "d"}, {"12|A|B|C", 12, "A", "B", "C"}, {"12|A|B|C|E", 12, "A", "B", "C"},
        {"7", 7, "b", "c", "d"},       {"7||", 7, "", "", "d"},         {"x12|A", 0, "A", "c", "d"},
        {"12.9|A", 12, "A", "c", "d"},
    };
    for (const auto& k : cases) {
        std::string b = "b", c = "c", d = "d";
        EXPECT_EQ(common::apply_picker_reply(k.reply, &b, &c, &d), k.id) << k.reply;
        EXPECT_EQ(b, k.b) << k.reply;
        EXPECT_EQ(c, k.c) << k.reply;
        EXPECT_EQ(d, k.d) << k.reply;
    }
    // A text that is not given is left alone.
    std::string only = "x";
    // A null pointer skips its part: A goes nowhere, B lands in the second text, and d is not
    // passed.
    EXPECT_EQ(common::apply_picker_reply("3|A|B|C", nullptr, &only), 3);
    EXPECT_EQ(only, "B");
}

// grid_column_index returns the first column with the title, so the repeated [数量] gives 1, and it
// returns -1 when none matches. Blanks and non-numbers count as 0: column 1 sums 1+2+3 = 6, column
// 2 sums 2+0+1.5 = 3.5, and their products sum 2+0+4.5 = 6.5. A column past the end or an empty
// grid gives 0.
TEST(GridHelpers, ColumnIndexAndSumsReadCellsAsNumbers) {
    platform::ui::ListModel grid;
    for (const char* title : {"*", "数量", "单价", "数量"}) {
        platform::ui::ListColumn column;
        column.title = title;
        grid.add_column(column);
    }
    const std::vector<std::vector<std::string>> rows = {{"1", "2", "3.5"}, {"2", "", "10"}, {"3", "1.5", "abc"}};
    for (const auto& cells : rows) {
        const int row = grid.add_row();
        // Cells start at column 1, leaving the "*" column empty.
        for (std::size_t c = 0; c < cells.size(); ++c) grid.set_cell(row, static_cast<int>(c) + 1, cells[c]);
    }
    EXPECT_EQ(common::grid_column_index(grid, "数量"), 1);
    EXPECT_EQ(common::grid_column_index(grid, "单价"), 2);
    EXPECT_EQ(common::grid_column_index(grid, "金额"), -1);
    EXPECT_DOUBLE_EQ(common::grid_column_sum(grid, 1), 6);
    EXPECT_DOUBLE_EQ(common::grid_column_sum(grid, 2), 3.5);
    EXPECT_DOUBLE_EQ(common::grid_sum_of_products(grid, 1, 2), 1 * 2 + 2 * 0 + 3 * 1.5);
    EXPECT_DOUBLE_EQ(common::grid_column_sum(grid, 9), 0);
    EXPECT_DOUBLE_EQ(common::grid_sum_of_products(platform::ui::ListModel(), 1, 2), 0);
}

} // namespace
