/*
 * Exercises RecordSet's cursor and field reads on a three-row result built in memory with assign,
 * so no database is involved. The tests cover walking past the end and back, reads by
 * case-insensitive name and by 1-based position, NULL and non-numeric values, and results that are
 * empty, never filled or closed.
 */
#include "platform/db/database.h"

#include <gtest/gtest.h>

namespace platform::db {
namespace {

// Builds a field that is not NULL; Field{} in the second row below is what reads back as NULL.
Field value(std::string text) { return Field{std::move(text), false}; }

RecordSet three_rows() {
    RecordSet rs;
    // Columns are read as 1, 2 and 3 by position. The second row's amount is NULL and the third's
    // is text that is no number, which the field test reaches with next().
    rs.assign({"ID", "名称", "金额"}, {{value("1"), value("苹果"), value("12.5")},
                                       {value("2"), value("梨"), Field{}},
                                       {value("3"), value("x"), value("abc")}});
    return rs;
}

TEST(RecordSet, FreshResultStandsOnItsFirstRowAndWalksToTheEnd) {
    RecordSet rs = three_rows();
    ASSERT_TRUE(rs.is_open());
    EXPECT_EQ(rs.row_count(), 3u);
    // A freshly assigned result already stands on row 1, so at_start is false. at_start means in
    // front of the first row, as before_first shows below.
    EXPECT_FALSE(rs.at_start());
    EXPECT_FALSE(rs.at_end());
    EXPECT_EQ(rs.text("ID"), "1");
    EXPECT_TRUE(rs.next());
    EXPECT_EQ(rs.text(1), "2");
    EXPECT_TRUE(rs.next());
    EXPECT_EQ(rs.text(1), "3");
    EXPECT_FALSE(rs.next());
    EXPECT_TRUE(rs.at_end());
    // Past the end, reads give the empty text instead of failing, and further next() calls keep
    // returning false.
    EXPECT_EQ(rs.text(1), "");
    EXPECT_FALSE(rs.next());
    EXPECT_TRUE(rs.at_end());

    EXPECT_TRUE(rs.first());
    EXPECT_EQ(rs.text(1), "1");

    // before_first moves in front of row 1, where reads are empty too, so the next next() lands on
    // row 1 and not on row 2.
    rs.before_first();
    EXPECT_TRUE(rs.at_start());
    EXPECT_FALSE(rs.at_end());
    EXPECT_EQ(rs.text(1), "");
    EXPECT_TRUE(rs.next());
    EXPECT_FALSE(rs.at_start());
    EXPECT_EQ(rs.text(1), "1");
}

TEST(RecordSet, FieldsByNameAndPosition) {
    RecordSet rs = three_rows();
    EXPECT_EQ(rs.field_count(), 3);
    EXPECT_EQ(rs.field_name(2), "名称");
    // Positions are 1-based, so 0 and 4 both fall outside the three columns.
    EXPECT_EQ(rs.field_name(0), "");
    EXPECT_EQ(rs.field_name(4), "");
    EXPECT_EQ(rs.text("id"), "1"); // names are case-insensitive
    EXPECT_EQ(rs.text("名称"), "苹果");
    EXPECT_EQ(rs.text(2), "苹果");
    EXPECT_DOUBLE_EQ(rs.number("金额"), 12.5);
    EXPECT_DOUBLE_EQ(rs.number(1), 1.0);
    // Unknown names and positions read empty.
    EXPECT_EQ(rs.text("nope"), "");
    EXPECT_TRUE(rs.field("nope").is_null);
    EXPECT_EQ(rs.text(0), "");
    EXPECT_EQ(rs.text(4), "");
    EXPECT_DOUBLE_EQ(rs.number("nope"), 0.0);

    rs.next(); // NULL reads as the empty text and as 0
    EXPECT_TRUE(rs.field("金额").is_null);
    EXPECT_EQ(rs.text("金额"), "");
    EXPECT_DOUBLE_EQ(rs.number("金额"), 0.0);
    EXPECT_FALSE(rs.field("名称").is_null);

    rs.next(); // not a number reads 0
    // The text "abc" gives 0, just as NULL and unknown fields do, so a 0 alone cannot tell these
    // cases apart.
    EXPECT_DOUBLE_EQ(rs.number("金额"), 0.0);
}

TEST(RecordSet, EmptyFailedAndClosedResults) {
    RecordSet empty;
    empty.assign({"a"}, {});
    EXPECT_TRUE(empty.is_open());
    EXPECT_TRUE(empty.at_end());
    // With no rows the cursor is at the start and at the end at once.
    EXPECT_TRUE(empty.at_start());
    EXPECT_FALSE(empty.first());
    EXPECT_FALSE(empty.next());
    EXPECT_TRUE(empty.at_end());
    EXPECT_TRUE(empty.at_start());
    EXPECT_EQ(empty.text("a"), "");

    // A default-constructed RecordSet reads like a query that produced no result: not open, at
    // end, no fields.
    RecordSet failed;
    EXPECT_FALSE(failed.is_open());
    EXPECT_TRUE(failed.at_end());
    EXPECT_EQ(failed.field_count(), 0);
    EXPECT_EQ(failed.text(1), "");
    EXPECT_DOUBLE_EQ(failed.number("x"), 0.0);

    RecordSet rs = three_rows();
    rs.close();
    EXPECT_FALSE(rs.is_open());
    EXPECT_TRUE(rs.at_end());
    EXPECT_EQ(rs.text(1), "");
}

} // namespace
} // namespace platform::db
