// The line discount window's rules without the window: filling from the
// line, the recomputation between the boxes, reformatting on leaving a box
// and the write-back.
#include "till/checkout/line_discount.h"
#include "till/checkout/line_edits.h"

#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/sale_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using till::DiscountBox;
using till::LineDiscountForm;

// Builds a one-row grid from a fresh SaleScreen's 销售商品列表框1, so the row has that grid's columns.
// The row is made current because open_line_discount reads the current row. "金额" is filled with
// the marker "keep" so the tests can check that applying a discount never writes that cell.
platform::ui::ListModel line(const std::string& price, const std::string& discount, const std::string& quantity) {
    till::SaleScreen screen;
    platform::ui::ListModel grid = screen.销售商品列表框1;
    const int row = grid.add_row();
    grid.set_cell(row, "商品名称", "矿泉水");
    grid.set_cell(row, "单价", price);
    grid.set_cell(row, "折扣", discount);
    grid.set_cell(row, "数量", quantity);
    grid.set_cell(row, "金额", "keep");
    grid.set_current_row(row);
    return grid;
}

// The window after its creation: filled, the rate box focused.
LineDiscountForm opened(const platform::ui::ListModel& grid) {
    // The flag is expected at 1 right after opening. The rate box is focused while the flag is
    // still set, as at window creation. Clearing the flag afterwards lets later edits recompute
    // the other boxes; the flag-set case in OnlyTheBoxBeingEditedRecomputes shows edits made while
    // it is 1 change nothing.
    LineDiscountForm form = till::open_line_discount(grid);
    EXPECT_EQ(form.discount_window_loading, 1);
    till::line_discount_box_focused(form, DiscountBox::Rate);
    form.discount_window_loading = 0;
    return form;
}

// The cashier moves into `box` and types `text` over it.
void type(LineDiscountForm& form, DiscountBox box, const std::string& text) {
    // As a real focus move would, any other box still carrying edit_marker is left first, so its
    // reformatting runs before the next box is entered.
    for (DiscountBox other : {DiscountBox::UnitPrice, DiscountBox::Rate, DiscountBox::Discount, DiscountBox::Quantity})
        if (other != box && form.marker(other) == till::edit_marker) till::line_discount_box_left(form, other);
    // Focusing comes before the text is written; line_discount_box_changed then recomputes from
    // the box that is marked as being edited.
    till::line_discount_box_focused(form, box);
    form.box(box) = text;
    till::line_discount_box_changed(form, box);
}

// Each case opens a line and checks the boxes are filled from it unchanged.
TEST(LineDiscount, OpensFromTheLineAsItStands) {
    struct Case {
        const char* price;
        const char* discount;
        const char* rate;
    };
    // The expected rates fit (price + discount) / price, e.g. price 8 with discount 2 gives 10 / 8
    // = 1.25. A price of 0.00 or an empty one opens at 1.00 rather than dividing by zero.
    for (const Case& c : {Case{"10.00", "0.00", "1.00"}, Case{"10.00", "-1.50", "0.85"}, Case{"8", "2", "1.25"},
                          Case{"0.00", "-1.00", "1.00"}, Case{"", "", "1.00"}}) {
        SCOPED_TRACE(c.price);
        // Quantity "1.234" appears unrounded both in 修改折扣标签8 and in 修改折扣编辑框4.
        const auto grid = line(c.price, c.discount, "1.234");
        const LineDiscountForm form = till::open_line_discount(grid);
        EXPECT_EQ(form.修改折扣标签3, "矿泉水");
        EXPECT_EQ(form.修改折扣编辑框1, c.price);
        EXPECT_EQ(form.修改折扣编辑框3, c.discount);
        EXPECT_EQ(form.修改折扣编辑框2, c.rate);
        EXPECT_EQ(form.修改折扣标签8, "1.234");
        EXPECT_EQ(form.修改折扣编辑框4, "1.234");
        EXPECT_EQ(form.row, 0);
    }
    // With no current row the form gets row -1 and empty boxes.
    platform::ui::ListModel none = line("10.00", "0.00", "1");
    none.set_current_row(-1);
    const LineDiscountForm empty = till::open_line_discount(none);
    EXPECT_EQ(empty.row, -1);
    EXPECT_EQ(empty.修改折扣编辑框1, "");
}

TEST(LineDiscount, BoxesRecomputeEachOther) {
    struct Case {
        const char* name;
        const char* price;
        const char* discount;
        DiscountBox box;
        const char* typed;
        const char* rate_after;
        const char* discount_after;
    };
    // Worked figures: rate 0.8 on 10.00 gives 10.00 × 0.8 − 10.00 = -2.00. Discount -1.5 on 10.00
    // gives 8.50 / 10.00 = 0.85. Price 20 with discount -2.00 gives 18 / 20 = 0.90. Rate 0.75 on
    // 8.88 gives 6.66, so the discount is -2.22. At price 0 the rate becomes 1.00 or the discount
    // 0.00. The typed box keeps its text as typed ("0.8", "-1.5").
    const std::vector<Case> cases = {
        {"rate to discount", "10.00", "0.00", DiscountBox::Rate, "0.8", "0.8", "-2.00"},
        {"discount to rate", "10.00", "0.00", DiscountBox::Discount, "-1.5", "0.85", "-1.5"},
        {"price to rate", "10.00", "-2.00", DiscountBox::UnitPrice, "20", "0.90", "-2.00"},
        {"surcharge", "10.00", "0.00", DiscountBox::Rate, "1.1", "1.1", "1.00"},
        {"price 0, rate typed", "0.00", "0.00", DiscountBox::Rate, "0.5", "0.5", "0.00"},
        {"price 0, discount typed", "0.00", "0.00", DiscountBox::Discount, "-3", "1.00", "-3"},
        {"price typed as 0", "10.00", "-2.00", DiscountBox::UnitPrice, "0", "1.00", "-2.00"},
        {"quarter off an odd price", "8.88", "0.00", DiscountBox::Rate, "0.75", "0.75", "-2.22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineDiscountForm form = opened(line(c.price, c.discount, "1"));
        type(form, c.box, c.typed);
        EXPECT_EQ(form.修改折扣编辑框2, c.rate_after);
        EXPECT_EQ(form.修改折扣编辑框3, c.discount_after);
    }
}

// Recomputation needs both an edit mark on the box and the loading flag at 0; each of the three
// steps below drops one of these and expects no effect.
TEST(LineDiscount, OnlyTheBoxBeingEditedRecomputes) {
    LineDiscountForm form = opened(line("10.00", "0.00", "1"));
    // Written by the program into a box that is not being edited.
    form.修改折扣编辑框3 = "-4.00";
    // The discount box was never focused, so the rate stays at its opening 1.00.
    till::line_discount_box_changed(form, DiscountBox::Discount);
    EXPECT_EQ(form.修改折扣编辑框2, "1.00");

    // While a key moves the focus the form counts as loading.
    form.discount_window_loading = 1;
    form.修改折扣编辑框2 = "0.5";
    till::line_discount_box_changed(form, DiscountBox::Rate);
    EXPECT_EQ(form.修改折扣编辑框3, "-4.00");
    form.discount_window_loading = 0;

    // A change event on the quantity without a focus does not count as a changed quantity.
    form.修改折扣编辑框4 = "9";
    till::line_discount_box_changed(form, DiscountBox::Quantity);
    EXPECT_FALSE(form.quantity_changed);
}

// Leaving the rate box rewrites only that box to two decimals ("0.8" becomes "0.80") and clears
// its marker. The other boxes keep their texts, even "10" with no decimals.
TEST(LineDiscount, LeavingABoxReformatsOnlyThatBox) {
    LineDiscountForm form = opened(line("10", "0", "1"));
    type(form, DiscountBox::Rate, "0.8");
    ASSERT_EQ(form.修改折扣编辑框3, "-2.00");
    till::line_discount_box_left(form, DiscountBox::Rate);
    EXPECT_EQ(form.修改折扣编辑框2, "0.80");
    EXPECT_EQ(form.marker(DiscountBox::Rate), "");
    EXPECT_EQ(form.修改折扣编辑框1, "10");
    EXPECT_EQ(form.修改折扣编辑框3, "-2.00");
    EXPECT_EQ(form.修改折扣编辑框4, "1");
    // Passing through the quantity box is no change of the quantity.
    till::line_discount_box_focused(form, DiscountBox::Quantity);
    till::line_discount_box_left(form, DiscountBox::Quantity);
    EXPECT_EQ(form.修改折扣编辑框4, "1.00");
    EXPECT_FALSE(form.quantity_changed);
}

// A changed quantity must be a quantity (finite, above 0, within the
// column); one that is not leaves the whole line as it was and says why.
TEST(LineDiscount, ApplyWritesTheQuantityOnlyWhenItWasChanged) {
    // typed_quantity null means the quantity box is only passed through, so the line's "1.234"
    // survives although the box shows it reformatted.
    struct Case {
        const char* name;
        const char* typed_quantity;  // nullptr: not touched
        const char* quantity_after;
        bool applied;
    };
    for (const Case& c :
         {Case{"untouched keeps its digits", nullptr, "1.234", true}, Case{"3", "3", "3.00", true},
          Case{"rounded to two decimals", "2.345", "2.35", true}, Case{"zero is refused", "0", "1.234", false},
          Case{"1e308 is refused", "1e308", "1.234", false}, Case{"nan is refused", "nan", "1.234", false}}) {
        SCOPED_TRACE(c.name);
        platform::ui::ScriptedPrompter prompts;
        platform::ui::PrompterScope scope(prompts);
        // Each case uses its own prompter and grid, so a message counts only for that case.
        platform::ui::ListModel grid = line("10.00", "0.00", "1.234");
        LineDiscountForm form = opened(grid);
        type(form, DiscountBox::Rate, "0.8");
        if (c.typed_quantity) type(form, DiscountBox::Quantity, c.typed_quantity);
        else {
            till::line_discount_box_left(form, DiscountBox::Rate);
            till::line_discount_box_focused(form, DiscountBox::Quantity);
            till::line_discount_box_left(form, DiscountBox::Quantity);
        }
        // apply_line_discount returns whether it wrote. The "单价" cell never changes here because
        // only the rate was typed.
        EXPECT_EQ(till::apply_line_discount(form, grid), c.applied);
        EXPECT_EQ(grid.cell(0, "单价"), "10.00");
        EXPECT_EQ(grid.cell(0, "折扣"), c.applied ? "-2.00" : "0.00");
        EXPECT_EQ(grid.cell(0, "数量"), c.quantity_after);
        EXPECT_EQ(grid.cell(0, "金额"), "keep");  // the line edit recomputes it afterwards
        EXPECT_EQ(form.修改折扣标签8, "1.234");  // the opening quantity stays in view
        // A refused apply shows exactly one message; an accepted one shows none.
        EXPECT_EQ(prompts.messages().size(), c.applied ? 0u : 1u);
    }
}

// A rate that is no number would give the line away, one below 0 would pay
// the customer: both are refused with their message and the line is kept,
// also when the box was left (which must not turn "abc" into 0.00).
TEST(LineDiscount, ABadRateIsRefusedAndTheLineKept) {
    // The line starts at price 10.00, discount 0.00 and quantity 2. On success the discount is
    // price × (rate − 1): 0.5 gives -5.00, 1.2 gives 2.00, 0 gives -10.00.
    struct Case {
        const char* name;
        DiscountBox box;
        const char* typed;
        bool leave_box;
        bool applied;
        const char* discount_after;
    };
    for (const Case& c : {Case{"letters", DiscountBox::Rate, "abc", false, false, "0.00"},
                          Case{"letters, box left", DiscountBox::Rate, "abc", true, false, "0.00"},
                          Case{"below zero", DiscountBox::Rate, "-0.5", false, false, "0.00"},
                          Case{"below zero, box left", DiscountBox::Rate, "-0.5", true, false, "0.00"},
                          Case{"exponent", DiscountBox::Rate, "1e1", false, false, "0.00"},
                          Case{"empty", DiscountBox::Rate, "", false, false, "0.00"},
                          Case{"discount deeper than the price", DiscountBox::Discount, "-12", true, false, "0.00"},
                          Case{"zero gives the line away", DiscountBox::Rate, "0", true, true, "-10.00"},
                          Case{"half", DiscountBox::Rate, "0.5", false, true, "-5.00"},
                          Case{"a surcharge", DiscountBox::Rate, "1.2", true, true, "2.00"}}) {
        SCOPED_TRACE(c.name);
        platform::ui::ScriptedPrompter prompts;
        platform::ui::PrompterScope scope(prompts);
        platform::ui::ListModel grid = line("10.00", "0.00", "2");
        LineDiscountForm form = opened(grid);
        type(form, c.box, c.typed);
        // Leaving the box first must not turn the bad text into a figure that then passes the
        // check.
        if (c.leave_box) till::line_discount_box_left(form, c.box);
        EXPECT_EQ(till::apply_line_discount(form, grid), c.applied);
        EXPECT_EQ(grid.cell(0, "折扣"), c.discount_after);
        EXPECT_EQ(grid.cell(0, "单价"), "10.00");
        EXPECT_EQ(grid.cell(0, "数量"), "2");
        if (c.applied) {
            EXPECT_TRUE(prompts.messages().empty());
        } else {
            ASSERT_EQ(prompts.messages().size(), 1u);
            EXPECT_EQ(prompts.messages().front().text, till::discount_rate_refused);
        }
    }
}

// The typed texts every figure box refuses, in each box of the window:
// refused naming the box, the box left as typed (never shown as 0.00) and
// the line kept.
TEST(LineDiscount, ATypedTextThatIsNoFigureIsRefusedNamingItsBox) {
    // The price and discount boxes each have their own "not a number" message. The rate and
    // quantity boxes share one message per box for any bad text.
    const char* const not_price = "单价不是数字，请重新核对！";
    const char* const not_discount = "折扣不是数字，请重新核对！";
    struct Case {
        DiscountBox box;
        const char* typed;
        const char* message;
    };
    // Hex, exponent, inf and nan are all refused. In the price and discount boxes "1e308" gets an
    // out-of-range message instead of the not-a-number one.
    const Case cases[] = {
        {DiscountBox::UnitPrice, "-5", "单价不能小于零，请重新核对！"},
        {DiscountBox::UnitPrice, "0x10", not_price},
        {DiscountBox::UnitPrice, "1e2", not_price},
        {DiscountBox::UnitPrice, "inf", not_price},
        {DiscountBox::UnitPrice, "nan", not_price},
        {DiscountBox::UnitPrice, "abc", not_price},
        {DiscountBox::UnitPrice, "1e308", "“单价”的数值超出范围（整数部分最多16位），请修改！"},
        {DiscountBox::Discount, "0x10", not_discount},
        {DiscountBox::Discount, "inf", not_discount},
        {DiscountBox::Discount, "nan", not_discount},
        {DiscountBox::Discount, "abc", not_discount},
        {DiscountBox::Discount, "1e308", "“折扣”的数值超出范围（整数部分最多16位），请修改！"},
        {DiscountBox::Rate, "-5", till::discount_rate_refused},
        {DiscountBox::Rate, "+1", till::discount_rate_refused},
        {DiscountBox::Rate, "0x10", till::discount_rate_refused},
        {DiscountBox::Rate, "1e308", till::discount_rate_refused},
        {DiscountBox::Rate, "inf", till::discount_rate_refused},
        {DiscountBox::Rate, "nan", till::discount_rate_refused},
        {DiscountBox::Quantity, "-5", till::quantity_refused},
        {DiscountBox::Quantity, "0x10", till::quantity_refused},
        {DiscountBox::Quantity, "1e308", till::quantity_refused},
        {DiscountBox::Quantity, "inf", till::quantity_refused},
        {DiscountBox::Quantity, "nan", till::quantity_refused},
        {DiscountBox::Quantity, "abc", till::quantity_refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.box)) + " " + c.typed);
        platform::ui::ScriptedPrompter prompts;
        platform::ui::PrompterScope scope(prompts);
        // Price 10.00 with discount -1.00 opens at rate 0.90, which stays put unless the rate box
        // itself was typed in.
        platform::ui::ListModel grid = line("10.00", "-1.00", "2");
        LineDiscountForm form = opened(grid);
        type(form, c.box, c.typed);
        EXPECT_EQ(form.修改折扣编辑框2, c.box == DiscountBox::Rate ? c.typed : "0.90") << "nothing worked out from it";
        // Leaving a box holding refused text leaves the text exactly as typed, with no
        // reformatting.
        till::line_discount_box_left(form, c.box);
        EXPECT_EQ(form.box(c.box), c.typed);
        // line_discount_refusal reports the offending box without showing anything.
        // apply_line_discount is what shows the single message and keeps all three cells.
        const std::optional<till::LineDiscountRefusal> refusal = till::line_discount_refusal(form);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->box, c.box);
        EXPECT_FALSE(till::apply_line_discount(form, grid));
        ASSERT_EQ(prompts.messages().size(), 1u);
        EXPECT_EQ(prompts.messages().front().text, c.message);
        EXPECT_EQ(grid.cell(0, "单价"), "10.00");
        EXPECT_EQ(grid.cell(0, "折扣"), "-1.00");
        EXPECT_EQ(grid.cell(0, "数量"), "2");
    }
}

// A price typed with the third decimal its column holds keeps it.
TEST(LineDiscount, ATypedPriceKeepsItsColumnsDigits) {
    // The price column holds three decimals, so leaving the price box keeps "9.999" instead of
    // rounding to two, and apply writes it as typed.
    platform::ui::ListModel grid = line("10.00", "0.00", "2");
    LineDiscountForm form = opened(grid);
    type(form, DiscountBox::UnitPrice, "9.999");
    till::line_discount_box_left(form, DiscountBox::UnitPrice);
    EXPECT_EQ(form.修改折扣编辑框1, "9.999");
    ASSERT_TRUE(till::apply_line_discount(form, grid));
    EXPECT_EQ(grid.cell(0, "单价"), "9.999");
}

// The boxes run UnitPrice, Rate, Discount, Quantity from top to bottom. Up from the first box or
// down from the last stays where it is.
TEST(LineDiscount, UpAndDownWalkTheBoxes) {
    EXPECT_EQ(till::line_discount_box_above(DiscountBox::UnitPrice), DiscountBox::UnitPrice);
    EXPECT_EQ(till::line_discount_box_above(DiscountBox::Rate), DiscountBox::UnitPrice);
    EXPECT_EQ(till::line_discount_box_above(DiscountBox::Quantity), DiscountBox::Discount);
    EXPECT_EQ(till::line_discount_box_below(DiscountBox::UnitPrice), DiscountBox::Rate);
    EXPECT_EQ(till::line_discount_box_below(DiscountBox::Discount), DiscountBox::Quantity);
    EXPECT_EQ(till::line_discount_box_below(DiscountBox::Quantity), DiscountBox::Quantity);
}

} // namespace
