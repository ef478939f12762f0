// The payment window's rules without a display: opening, methods and
// change, the keys, the OK checks (the card check against the member's
// balance on a real database) and what OK leaves in PaymentState.
#include "till/checkout/payment.h"

#include "payment_fixture.h"
#include "till/checkout/sale_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace till_payment_test {
namespace {

using till::PaymentBox;
using till::PaymentCheck;
using till::PaymentForm;
using till::PaymentKey;
using till::PaymentKeyAction;
using till::PaymentMethod;
using till::PaymentState;

// Gives a state with only receivable_total set, as text; every other field keeps PaymentState's
// defaults, so no tender, rounding or confirmation is carried in.
PaymentState due(const std::string& amount) {
    PaymentState state;
    state.receivable_total = amount;
    return state;
}

// The form as the window leaves it once it is open.
PaymentForm opened(PaymentState& state, int member_selected = 0, const std::string& member = "") {
    // Opens with receipt setting 0, which the first test's cases show leaves the receipt box
    // ticked. member_selected, not the member text, decides whether the card is offered.
    PaymentForm form = till::open_payment(state, member_selected, member, 0);
    // open_payment leaves payment_window_loading at 1. While it is 1, a change does not recompute
    // the change label, focus keeps the ￥, and Enter passes on instead of confirming, so every
    // test that types needs it cleared.
    form.payment_window_loading = 0;
    return form;
}

// The cashier types `text` into an amount box (the box has the focus).
void type(PaymentForm& form, const PaymentState& state, PaymentBox box, const std::string& text) {
    // Focus comes first because it strips the ￥ from the box, as the window does before the
    // cashier types; payment_box_changed then recomputes the change label from the new text.
    // Leaving is not simulated, so the text stays unformatted until payment_box_left is called.
    till::payment_box_focused(form, box);
    form.box(box) = text;
    till::payment_box_changed(form, state, box);
}

TEST(PaymentRules, OpeningShowsTheAmountDueAndEmptiesTheRounding) {
    PaymentState state = due("100.00");
    state.rounding_amount = "0.50";
    // Opened directly rather than through opened(), so the loading flag the window is left with
    // can be seen.
    const PaymentForm form = till::open_payment(state, 0, "", 0);
    // Opening empties any rounding left in the state, so the amount due shown is the full
    // receivable_total.
    EXPECT_EQ(state.rounding_amount, "");
    EXPECT_EQ(form.payment_window_loading, 1);
    // Amounts on the form carry the ￥ sign and two decimals. The tendered box starts at the full
    // amount due, and the change label and both combined parts start at ￥0.00.
    EXPECT_EQ(form.销售付款标签3, "￥100.00");
    EXPECT_EQ(form.销售付款编辑框1, "￥100.00");
    EXPECT_EQ(form.销售付款标签5, "￥0.00");
    EXPECT_EQ(form.销售付款编辑框3, "￥0.00");
    EXPECT_EQ(form.销售付款编辑框4, "￥0.00");
    EXPECT_EQ(form.销售付款标签8, "现金");
    EXPECT_EQ(form.method, PaymentMethod::Cash);
    EXPECT_FALSE(form.combined_rows_visible);
    // The remark frame sits at 188 while only the single-method rows show; choosing Combined moves
    // it to 288.
    EXPECT_EQ(form.remark_frame_top, 188);
    EXPECT_EQ(form.销售付款标签2, "付款金额：");
    EXPECT_EQ(form.销售付款标签4, "找零金额：");

    // The card needs a member; the receipt box follows 打印收银小票 (0: print).
    struct Case {
        int member;
        int setting;
        bool card;
        bool receipt;
    };
    // Traced: no member with setting 0 gives no card and a ticked box, and a member gives the
    // card. Settings 1 and 2 both untick the box, so only 0 prints. Combined stays available even
    // without a member.
    for (const Case c :
         {Case{0, 0, false, true}, Case{1, 0, true, true}, Case{1, 1, true, false}, Case{0, 2, false, false}}) {
        SCOPED_TRACE(testing::Message() << "member " << c.member << " setting " << c.setting);
        PaymentState s = due("10.00");
        // The member text is given only with member 1; the keys test shows that text alone, with
        // member 0, does not enable the card.
        const PaymentForm f = till::open_payment(s, c.member, c.member ? "M001" : "", c.setting);
        EXPECT_EQ(f.card_enabled, c.card);
        EXPECT_EQ(till::payment_method_available(f, PaymentMethod::Card), c.card);
        EXPECT_TRUE(till::payment_method_available(f, PaymentMethod::Combined));
        EXPECT_EQ(f.print_receipt, c.receipt);
    }
}

TEST(PaymentRules, AmountBoxesStripAndFormatTheSignAndTheChangeFollows) {
    PaymentState state = due("100.00");
    // Opened directly, so payment_window_loading is still 1 for the first steps.
    PaymentForm form = till::open_payment(state, 1, "M001", 0);

    // While loading nothing recomputes or reformats.
    form.销售付款编辑框1 = "￥50";
    // While loading, a change leaves the change label at ￥0.00, and focus leaves the ￥ in place.
    till::payment_box_changed(form, state, PaymentBox::Tendered);
    till::payment_box_focused(form, PaymentBox::Tendered);
    EXPECT_EQ(form.销售付款标签5, "￥0.00");
    EXPECT_EQ(form.销售付款编辑框1, "￥50");
    form.销售付款编辑框1 = "￥100.00";
    form.payment_window_loading = 0;

    // With loading cleared, focus strips the sign: ￥100.00 becomes 100.00 for editing.
    till::payment_box_focused(form, PaymentBox::Tendered);
    EXPECT_EQ(form.销售付款编辑框1, "100.00");
    // 120 tendered on 100.00 due gives ￥20.00 change; leaving the box then rewrites 120 as
    // ￥120.00.
    type(form, state, PaymentBox::Tendered, "120");
    EXPECT_EQ(form.销售付款标签5, "￥20.00");
    till::payment_box_left(form, PaymentBox::Tendered);
    EXPECT_EQ(form.销售付款编辑框1, "￥120.00");
    // 99.99 on 100.00 gives a negative change, written as ￥-0.01 with the minus after the ￥.
    type(form, state, PaymentBox::Tendered, "99.99");
    EXPECT_EQ(form.销售付款标签5, "￥-0.01");
    // Text is no amount: no change is shown for it, and leaving the box
    // keeps it as typed for the cashier to put right, never ￥0.00.
    type(form, state, PaymentBox::Tendered, "abc");
    EXPECT_EQ(form.销售付款标签5, "");
    till::payment_box_left(form, PaymentBox::Tendered);
    EXPECT_EQ(form.销售付款编辑框1, "abc");
    // A zero is an amount, so leaving formats it as ￥0.00, unlike abc above.
    type(form, state, PaymentBox::Tendered, "0");
    till::payment_box_left(form, PaymentBox::Tendered);
    EXPECT_EQ(form.销售付款编辑框1, "￥0.00");

    // The remark box is text: focus and changes leave it alone.
    form.销售付款编辑框2 = "￥送货上门";
    // The remark keeps a leading ￥ because it is not an amount box: only amount boxes strip and
    // add the sign.
    till::payment_box_focused(form, PaymentBox::Remark);
    till::payment_box_left(form, PaymentBox::Remark);
    EXPECT_EQ(form.销售付款编辑框2, "￥送货上门");

    // Combined: the three parts are summed.
    till::choose_payment_method(form, state, PaymentMethod::Combined);
    EXPECT_EQ(form.销售付款标签8, "联合结帐");
    EXPECT_TRUE(form.combined_rows_visible);
    EXPECT_EQ(form.remark_frame_top, 288);
    EXPECT_EQ(form.销售付款标签2, "现金金额：");
    EXPECT_EQ(form.销售付款标签4, "储值卡额：");
    // The change is cash plus card plus voucher less the due: 50 + 30 + 20.5 - 100 = 0.50.
    type(form, state, PaymentBox::Tendered, "50");
    type(form, state, PaymentBox::Card, "30");
    type(form, state, PaymentBox::Voucher, "20.5");
    EXPECT_EQ(form.销售付款标签5, "￥0.50");
    // A part below zero makes no tender: no change is shown while it stands.
    type(form, state, PaymentBox::Card, "-20");
    EXPECT_EQ(form.销售付款标签5, "");
    // Putting the part back to 30 brings the change back at once, so the blank label lasts only
    // while the negative part stands.
    type(form, state, PaymentBox::Card, "30");
    EXPECT_EQ(form.销售付款标签5, "￥0.50");
    type(form, state, PaymentBox::Tendered, "-5");
    EXPECT_EQ(form.销售付款标签5, "");
    type(form, state, PaymentBox::Tendered, "50");

    // Back to a single method: the parts go back to nothing and the change
    // is the cash alone.
    till::choose_payment_method(form, state, PaymentMethod::Voucher);
    EXPECT_EQ(form.销售付款标签8, "代金券");
    EXPECT_FALSE(form.combined_rows_visible);
    EXPECT_EQ(form.remark_frame_top, 188);
    EXPECT_EQ(form.销售付款编辑框3, "￥0.00");
    EXPECT_EQ(form.销售付款编辑框4, "￥0.00");
    EXPECT_EQ(form.销售付款标签5, "￥-50.00");
    EXPECT_EQ(form.销售付款标签2, "付款金额：");
    EXPECT_EQ(form.销售付款标签4, "找零金额：");
}

// Each case opens a fresh window, picks the method, presses one key in one box and compares the
// action kind; the target is compared only for Focus.
TEST(PaymentRules, KeysInTheBoxes) {
    using K = PaymentKeyAction;
    struct Case {
        const char* name;
        PaymentMethod method;
        bool card_enabled;
        PaymentBox box;
        PaymentKey key;
        K::Kind kind;
        // Defaulted, so cases other than Focus need not name a box.
        PaymentBox target = PaymentBox::Tendered;
    };
    const auto cash = PaymentMethod::Cash;
    const auto both = PaymentMethod::Combined;
    // The arrows walk a ring. With a single method it holds Tendered and Remark only. With
    // Combined it runs Tendered, Card, Voucher, Remark and back, and Card is skipped both ways
    // when the card is not enabled.
    const Case cases[] = {
        {"Enter confirms", cash, true, PaymentBox::Tendered, PaymentKey::Enter, K::Confirm},
        {"F5 confirms in the remark", cash, true, PaymentBox::Remark, PaymentKey::F5, K::Confirm},
        {"F1 goes to the method", both, true, PaymentBox::Voucher, PaymentKey::F1, K::FocusMethod},
        {"F4 closes", both, true, PaymentBox::Card, PaymentKey::F4, K::Close},
        {"F6 rounds", cash, true, PaymentBox::Remark, PaymentKey::F6, K::Rounding},
        {"other keys type", cash, true, PaymentBox::Tendered, PaymentKey::Other, K::PassOn},
        {"up from tendered", cash, true, PaymentBox::Tendered, PaymentKey::Up, K::Focus, PaymentBox::Remark},
        {"down from tendered, single", cash, true, PaymentBox::Tendered, PaymentKey::Down, K::Focus,
         PaymentBox::Remark},
        {"down from cash, combined", both, true, PaymentBox::Tendered, PaymentKey::Down, K::Focus, PaymentBox::Card},
        {"down from cash, no card", both, false, PaymentBox::Tendered, PaymentKey::Down, K::Focus, PaymentBox::Voucher},
        {"up from card", both, true, PaymentBox::Card, PaymentKey::Up, K::Focus, PaymentBox::Tendered},
        {"down from card", both, true, PaymentBox::Card, PaymentKey::Down, K::Focus, PaymentBox::Voucher},
        {"up from voucher", both, true, PaymentBox::Voucher, PaymentKey::Up, K::Focus, PaymentBox::Card},
        {"up from voucher, no card", both, false, PaymentBox::Voucher, PaymentKey::Up, K::Focus, PaymentBox::Tendered},
        {"down from voucher", both, true, PaymentBox::Voucher, PaymentKey::Down, K::Focus, PaymentBox::Remark},
        {"up from remark, combined", both, true, PaymentBox::Remark, PaymentKey::Up, K::Focus, PaymentBox::Voucher},
        {"up from remark, single", cash, true, PaymentBox::Remark, PaymentKey::Up, K::Focus, PaymentBox::Tendered},
        {"down from remark", both, true, PaymentBox::Remark, PaymentKey::Down, K::Focus, PaymentBox::Tendered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentState state = due("10.00");
        // card_enabled is turned into member_selected; the member text is passed either way and
        // does not by itself enable the card.
        PaymentForm form = opened(state, c.card_enabled ? 1 : 0, "M001");
        // Combined can be chosen without a card, which is how the no-card rows are reached.
        till::choose_payment_method(form, state, c.method);
        const PaymentKeyAction action = till::payment_box_key(form, c.box, c.key);
        EXPECT_EQ(action.kind, c.kind);
        if (c.kind == K::Focus) {
            EXPECT_EQ(action.target, c.target);
        }
        // None of these keys touches the receipt box; it stays ticked from setting 0.
        EXPECT_TRUE(form.print_receipt);
    }

    PaymentState state = due("10.00");
    // Opened directly, so the loading flag is still set for the Enter check.
    PaymentForm form = till::open_payment(state, 0, "", 0);
    EXPECT_EQ(till::payment_box_key(form, PaymentBox::Tendered, PaymentKey::Enter).kind, K::PassOn)
        << "Enter does not confirm while the window is being filled";
    // The F3 checks below run on a window that has finished loading.
    form.payment_window_loading = 0;
    // F3 flips the receipt box in every box and leaves the focus where it is.
    for (const PaymentBox box : {PaymentBox::Tendered, PaymentBox::Remark, PaymentBox::Card, PaymentBox::Voucher}) {
        const bool before = form.print_receipt;
        EXPECT_EQ(till::payment_box_key(form, box, PaymentKey::F3).kind, K::PassOn);
        EXPECT_NE(form.print_receipt, before);
    }
    ASSERT_TRUE(form.print_receipt);
    // F3 on the receipt box itself flips it too; any other key leaves it as it is.
    till::payment_receipt_box_key(form, PaymentKey::F3);
    EXPECT_FALSE(form.print_receipt);
    till::payment_receipt_box_key(form, PaymentKey::Other);
    EXPECT_FALSE(form.print_receipt);
}

TEST(PaymentRules, DigitKeysOnTheRadioBoxesChooseTheMethod) {
    PaymentState state = due("10.00");
    // No member, so the card is not enabled for the '3' below.
    PaymentForm form = opened(state);
    // '4' chooses Combined and sets the method label with it.
    till::payment_radio_key(form, state, '4');
    EXPECT_EQ(form.method, PaymentMethod::Combined);
    EXPECT_EQ(form.销售付款标签8, "联合结帐");
    // Without a member the card cannot be chosen by key either.
    till::payment_radio_key(form, state, '3');
    EXPECT_EQ(form.method, PaymentMethod::Combined);
    EXPECT_EQ(form.销售付款标签8, "联合结帐");
    // Keys that name no method, digit or not, change nothing.
    till::payment_radio_key(form, state, '9');
    till::payment_radio_key(form, state, 'a');
    EXPECT_EQ(form.method, PaymentMethod::Combined);
    // '2' chooses Voucher, which hides the combined rows just as choosing it through
    // choose_payment_method does.
    till::payment_radio_key(form, state, '2');
    EXPECT_EQ(form.销售付款标签8, "代金券");
    EXPECT_FALSE(form.combined_rows_visible);

    // The same state gets a new form opened with a member, and now '3' chooses the card.
    PaymentForm member_form = opened(state, 1, "M001");
    till::payment_radio_key(member_form, state, '3');
    EXPECT_EQ(member_form.method, PaymentMethod::Card);
    EXPECT_EQ(member_form.销售付款标签8, "储值卡");
}

TEST(PaymentRules, RoundingStepLowersTheAmountDueFromItsFullValue) {
    PaymentState state = due("100.00");
    PaymentForm form = opened(state);
    // Cash 120 on 100 is typed first, so the step's reset of the box and the change is visible.
    type(form, state, PaymentBox::Tendered, "120");

    struct Step {
        const char* rounding;
        const char* due;
        const char* remark;
    };
    const Step steps[] = {
        {"0.50", "99.50", "销售抹零：0.50元"},
        {"1.00", "99.00", "销售抹零：1.00元"},   // replaces the first, not 98.50
        {"0.00", "100.00", "销售抹零：1.00元"},  // a zero rounding writes no remark
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rounding);
        // The rounding from before this step is handed over so the step works from the full due.
        // On the second step that gives 99.50 + 0.50 - 1.00 = 99.00, not 99.50 - 1.00.
        const std::string previous = state.rounding_amount;
        state.rounding_amount = step.rounding;  // as the rounding window leaves it
        // The step writes the new due into state, the due label and the tendered box, which sets
        // the change to ￥0.00 and replaces the cash typed before. Only a non-zero rounding
        // rewrites the remark.
        till::apply_rounding_step(form, state, previous);
        EXPECT_EQ(state.receivable_total, step.due);
        EXPECT_EQ(form.销售付款编辑框1, std::string("￥") + step.due);
        EXPECT_EQ(form.销售付款标签5, "￥0.00");
        EXPECT_EQ(form.销售付款编辑框2, step.remark);
        EXPECT_EQ(form.销售付款标签3, std::string("￥") + step.due) << "the amount due follows the rounding";
    }

    // A cancelled rounding window leaves the rounding: nothing moves.
    till::apply_rounding_step(form, state, state.rounding_amount);
    EXPECT_EQ(state.receivable_total, "100.00");
}

TEST(PaymentRules, PaymentInfoPopupTexts) {
    PaymentState state = due("99.50");
    state.tendered_amount = "50.00";
    state.card_amount = "30.00";
    state.voucher_amount = "20.5";
    state.change_amount = "1.00";
    // payment_info builds its texts from the state alone, with no form.
    const till::PaymentInfo info = till::payment_info(state);
    EXPECT_EQ(info.付款信息标签3, "￥99.50");
    // The total-paid label sums the three parts: 50.00 + 30.00 + 20.5 = ￥100.50.
    EXPECT_EQ(info.付款信息标签6, "￥100.50");
    EXPECT_EQ(info.付款信息标签5, "￥1.00");
}

// ---------------------------------------------------------------- the tender

// The tender as one value: the first fault, the box it names and what the
// cashier is told; the change (only ever out of the cash: the card and the
// voucher together pay at most what is due, the change at most the cash)
// and the cash the drawer keeps.
TEST(TenderRules, OneTenderCheckedAsOne) {
    using till::Tender;
    // Tender is built positionally as method, due, cash, card, voucher, with trailing parts left
    // out being zero: {Cash, 18, 20} is 20 cash on 18 due.
    struct Case {
        const char* name;
        Tender tender;
        PaymentCheck result;
        PaymentBox box;
        const char* message;   // empty: confirmed
        // change() is cash + card + voucher less the due, and cash_kept() is the cash less that
        // change. Cash 100 and voucher 20 on 66.15 give 120 - 66.15 = 53.85, and 100 - 53.85 =
        // 46.15. Both are computed for refused tenders too, hence the negative kept values.
        double change;
        double cash_kept;
    };
    // A part below zero is reported ahead of an amount above the due: -82 cash beside a 100 card
    // on 18 is BelowZero on the cash box, not CardAboveDue. The voucher's limit is the due less
    // the card, 18 - 10 = 8.00 in the card-and-voucher case. Single methods name the tendered box.
    const Case cases[] = {
        {"cash with change", {PaymentMethod::Cash, 18, 20}, PaymentCheck::Confirmed, PaymentBox::Tendered, "", 2, 18},
        {"cash exact", {PaymentMethod::Cash, 18, 18}, PaymentCheck::Confirmed, PaymentBox::Tendered, "", 0, 18},
        {"cash short",
         {PaymentMethod::Cash, 18, 17.99},
         PaymentCheck::Shortfall,
         PaymentBox::Tendered,
         "付款金额不能小于应付金额！差额为：-0.01",
         -0.01,
         18},
        {"voucher exact",
         {PaymentMethod::Voucher, 18, 0, 0, 18},
         PaymentCheck::Confirmed,
         PaymentBox::Tendered,
         "",
         0,
         0},
        {"voucher alone above due",
         {PaymentMethod::Voucher, 18, 0, 0, 20},
         PaymentCheck::VoucherAboveDue,
         PaymentBox::Tendered,
         "代金券额不能大于18.00元，代金券不能找零！",
         2,
         -2},
        {"card exact", {PaymentMethod::Card, 18, 0, 18}, PaymentCheck::Confirmed, PaymentBox::Tendered, "", 0, 0},
        {"card over due",
         {PaymentMethod::Card, 18, 0, 18.01},
         PaymentCheck::CardAboveDue,
         PaymentBox::Tendered,
         "储值卡额不能大于18.00元，储值卡不能找零！",
         0.01,
         -0.01},
        {"combined, card over due beside cash",
         {PaymentMethod::Combined, 18, 10, 20},
         PaymentCheck::CardAboveDue,
         PaymentBox::Card,
         "储值卡额不能大于18.00元，储值卡不能找零！",
         12,
         -2},
        {"combined, negative cash",
         {PaymentMethod::Combined, 18, -82, 100},
         PaymentCheck::BelowZero,
         PaymentBox::Tendered,
         "现金金额不能小于零！",
         0,
         -82},
        {"combined, negative card",
         {PaymentMethod::Combined, 18, 28, -10},
         PaymentCheck::BelowZero,
         PaymentBox::Card,
         "储值卡额不能小于零！",
         0,
         28},
        {"combined, negative voucher",
         {PaymentMethod::Combined, 18, 28, 0, -10},
         PaymentCheck::BelowZero,
         PaymentBox::Voucher,
         "代金券额不能小于零！",
         0,
         28},
        {"combined, voucher alone above due",
         {PaymentMethod::Combined, 135.61, 0, 0, 140},
         PaymentCheck::VoucherAboveDue,
         PaymentBox::Voucher,
         "代金券额不能大于135.61元，代金券不能找零！",
         4.39,
         -4.39},
        {"combined, card and voucher together above due",
         {PaymentMethod::Combined, 18, 0, 10, 10},
         PaymentCheck::VoucherAboveDue,
         PaymentBox::Voucher,
         "代金券额不能大于8.00元，代金券不能找零！",
         2,
         -2},
        // 7.00 change out of 5.00 cash: the voucher would pay out the rest.
        {"combined, change above the cash part",
         {PaymentMethod::Combined, 18, 5, 0, 20},
         PaymentCheck::VoucherAboveDue,
         PaymentBox::Voucher,
         "代金券额不能大于18.00元，代金券不能找零！",
         7,
         -2},
        {"combined, parts exact",
         {PaymentMethod::Combined, 18, 5, 10, 3},
         PaymentCheck::Confirmed,
         PaymentBox::Tendered,
         "",
         0,
         5},
        {"combined, cash alone with change",
         {PaymentMethod::Combined, 18, 20},
         PaymentCheck::Confirmed,
         PaymentBox::Tendered,
         "",
         2,
         18},
        // Change from the cash beside a voucher: the cash pays what the
        // voucher leaves due and the rest comes back.
        {"cash 100 and voucher 20 on 66.15",
         {PaymentMethod::Combined, 66.15, 100, 0, 20},
         PaymentCheck::Confirmed,
         PaymentBox::Tendered,
         "",
         53.85,
         46.15},
        {"cash 10 and voucher 10 on 18.00",
         {PaymentMethod::Combined, 18, 10, 0, 10},
         PaymentCheck::Confirmed,
         PaymentBox::Tendered,
         "",
         2,
         8},
        {"cash, card and voucher with change from the cash",
         {PaymentMethod::Combined, 18, 10, 5, 5},
         PaymentCheck::Confirmed,
         PaymentBox::Tendered,
         "",
         2,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const till::TenderCheck check = till::check_tender(c.tender);
        EXPECT_EQ(check.result, c.result);
        EXPECT_EQ(check.message, c.message);
        // The box is compared only for refusals; a confirmed tender's box goes unchecked.
        if (c.result != PaymentCheck::Confirmed) {
            EXPECT_EQ(check.box, c.box);
        }
        // EXPECT_DOUBLE_EQ needs the double sums to land within a few ulps of the decimal each
        // case gives.
        EXPECT_DOUBLE_EQ(c.tender.change(), c.change);
        EXPECT_DOUBLE_EQ(c.tender.cash_kept(), c.cash_kept);
        // What passes never pays change beyond its cash.
        if (c.result == PaymentCheck::Confirmed) {
            // The 1e-9 absorbs rounding in the double arithmetic.
            EXPECT_LE(c.tender.change(), c.tender.cash + 1e-9);
        }
    }
}

// ---------------------------------------------------------------- OK checks

class PaymentCheckTest : public PaymentFixture {};

TEST_F(PaymentCheckTest, ChecksTable) {
    // Balances of 30, 25 and a negative -12.5 set the card limits below. O'Neil's 50 passes its
    // card check only if its number, apostrophe and all, is found.
    add_member("M001", "30");
    add_member("M002", "25");
    add_member("M003", "-12.5");
    add_member("O'Neil", "50");

    const std::string card_message = "储值卡付款金额大于储值卡帐户金额，不能支付！";
    struct Case {
        const char* name;
        const char* member;  // "" = none attached
        PaymentMethod method;
        const char* tendered;
        const char* card;
        const char* voucher;
        PaymentCheck result;
        const char* message;  // "" = none; the shortfall message's tail otherwise
    };
    // Every case pays 100.00 due, and in single methods the whole amount sits in the tendered box
    // whatever the method. The card above the due is refused before the balance: 100.01 with
    // M001's 30 is CardAboveDue, not CardShortfall. An unknown member's card part is a
    // CardShortfall. An empty voucher box gives Shortfall -100, not NotNumber. 1e2 is refused as
    // no number, while 1e308 gets the range message.
    const Case cases[] = {
        {"cash with change", "", PaymentMethod::Cash, "120", "", "", PaymentCheck::Confirmed, ""},
        {"cash exact", "", PaymentMethod::Cash, "100.00", "", "", PaymentCheck::Confirmed, ""},
        {"short by a cent", "", PaymentMethod::Cash, "99.99", "", "", PaymentCheck::Shortfall, "-0.01"},
        {"short within the zero tolerance", "", PaymentMethod::Cash, "99.99999995", "", "", PaymentCheck::Confirmed,
         ""},
        // A box that holds no amount is refused naming it, never read as 0:
        // the typed texts every figure box refuses.
        {"not a number", "", PaymentMethod::Cash, "abc", "", "", PaymentCheck::NotNumber,
         "付款金额不是数字，请重新核对！"},
        {"hex", "", PaymentMethod::Cash, "0x10", "", "", PaymentCheck::NotNumber, "付款金额不是数字，请重新核对！"},
        {"an exponent", "", PaymentMethod::Cash, "1e2", "", "", PaymentCheck::NotNumber,
         "付款金额不是数字，请重新核对！"},
        {"inf", "", PaymentMethod::Voucher, "inf", "", "", PaymentCheck::NotNumber, "付款金额不是数字，请重新核对！"},
        {"nan", "", PaymentMethod::Cash, "nan", "", "", PaymentCheck::NotNumber, "付款金额不是数字，请重新核对！"},
        {"too large", "", PaymentMethod::Cash, "1e308", "", "", PaymentCheck::NotNumber,
         "“付款金额”的数值超出范围（整数部分最多16位），请修改！"},
        {"combined cash as letters", "M001", PaymentMethod::Combined, "abc", "100", "", PaymentCheck::NotNumber,
         "现金金额不是数字，请重新核对！"},
        {"combined card part as hex", "M001", PaymentMethod::Combined, "100", "0x10", "", PaymentCheck::NotNumber,
         "储值卡额不是数字，请重新核对！"},
        {"combined voucher part too large", "", PaymentMethod::Combined, "100", "", "1e308", PaymentCheck::NotNumber,
         "“代金券额”的数值超出范围（整数部分最多16位），请修改！"},
        {"empty", "", PaymentMethod::Voucher, "", "", "", PaymentCheck::Shortfall, "-100"},
        {"combined without member", "", PaymentMethod::Combined, "60", "", "40", PaymentCheck::Confirmed, ""},
        {"combined short", "", PaymentMethod::Combined, "50", "", "20", PaymentCheck::Shortfall, "-30"},
        {"combined within balance", "M001", PaymentMethod::Combined, "50", "30", "20", PaymentCheck::Confirmed, ""},
        {"combined card over balance", "M002", PaymentMethod::Combined, "50", "30", "20", PaymentCheck::CardShortfall,
         ""},
        {"card over balance", "M001", PaymentMethod::Card, "100", "", "", PaymentCheck::CardShortfall, ""},
        {"card within balance, quoted number", "O'Neil", PaymentMethod::Card, "50", "", "", PaymentCheck::Shortfall,
         "-50"},
        {"unknown member pays by card", "M999", PaymentMethod::Combined, "90", "10", "", PaymentCheck::CardShortfall,
         ""},
        // A negative balance stops only a card part: cash and vouchers pass.
        {"negative balance pays cash", "M003", PaymentMethod::Cash, "100", "", "", PaymentCheck::Confirmed, ""},
        {"negative balance pays voucher", "M003", PaymentMethod::Combined, "40", "0", "60", PaymentCheck::Confirmed,
         ""},
        {"negative balance pays by card", "M003", PaymentMethod::Combined, "90", "10", "", PaymentCheck::CardShortfall,
         ""},
        // The card pays at most what is due, the voucher at most what the
        // card leaves due: neither gives change, which comes out of the cash.
        {"card above the amount due", "M001", PaymentMethod::Card, "100.01", "", "", PaymentCheck::CardAboveDue,
         "100.00"},
        {"combined card part alone above the amount due", "M001", PaymentMethod::Combined, "0", "182", "",
         PaymentCheck::CardAboveDue, "100.00"},
        {"combined card part above the amount due beside cash", "M001", PaymentMethod::Combined, "50", "101", "",
         PaymentCheck::CardAboveDue, "100.00"},
        {"combined card and voucher with change from the cash", "M001", PaymentMethod::Combined, "50", "30", "25",
         PaymentCheck::Confirmed, ""},
        {"combined card part beside cash that covers all", "M001", PaymentMethod::Combined, "120", "1", "",
         PaymentCheck::Confirmed, ""},
        {"combined card and voucher together above the amount due", "M001", PaymentMethod::Combined, "0", "30", "80",
         PaymentCheck::VoucherAboveDue, "70.00"},
        {"combined card part exactly what is left", "M001", PaymentMethod::Combined, "50", "25", "25",
         PaymentCheck::Confirmed, ""},
        {"combined change from cash without a card or voucher part", "M001", PaymentMethod::Combined, "120", "0", "0",
         PaymentCheck::Confirmed, ""},
        // A voucher alone pays at most what is due: it never gives change.
        {"voucher above the amount due", "", PaymentMethod::Voucher, "120", "", "", PaymentCheck::VoucherAboveDue,
         "100.00"},
        {"voucher exactly the amount due", "", PaymentMethod::Voucher, "100", "", "", PaymentCheck::Confirmed, ""},
        {"combined voucher part alone above the amount due", "", PaymentMethod::Combined, "0", "", "140",
         PaymentCheck::VoucherAboveDue, "100.00"},
        {"combined voucher beside cash with change from the cash", "M001", PaymentMethod::Combined, "80", "0", "25",
         PaymentCheck::Confirmed, ""},
        {"combined voucher beside cash that covers all", "", PaymentMethod::Combined, "100", "", "0.01",
         PaymentCheck::Confirmed, ""},
        // No part below zero, whatever the other parts make up.
        {"negative cash beside a card part", "M001", PaymentMethod::Combined, "-82", "100", "", PaymentCheck::BelowZero,
         "现金金额不能小于零！"},
        {"negative card part", "M001", PaymentMethod::Combined, "110", "-10", "", PaymentCheck::BelowZero,
         "储值卡额不能小于零！"},
        {"negative voucher part", "", PaymentMethod::Combined, "120", "", "-20", PaymentCheck::BelowZero,
         "代金券额不能小于零！"},
        {"negative card payment", "M001", PaymentMethod::Card, "-10", "", "", PaymentCheck::BelowZero,
         "付款金额不能小于零！"},
        {"negative cash payment", "", PaymentMethod::Cash, "-100", "", "", PaymentCheck::BelowZero,
         "付款金额不能小于零！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // prompts collects across cases, so it is emptied each time to count only this case's
        // boxes.
        prompts.clear();
        PaymentState state = due("100.00");
        const std::string member = c.member;
        // Only a named member selects one, so the "" cases run with the card disabled.
        PaymentForm form = opened(state, member.empty() ? 0 : 1, member);
        till::choose_payment_method(form, state, c.method);
        type(form, state, PaymentBox::Tendered, c.tendered);
        // Card and voucher boxes are typed only under Combined; "" typed into them leaves a blank
        // part.
        if (c.method == PaymentMethod::Combined) {
            type(form, state, PaymentBox::Card, c.card);
            type(form, state, PaymentBox::Voucher, c.voucher);
        }

        // confirm_payment returns the check and sets payment_confirmed to 1 only on Confirmed, 0
        // on every refusal in this table.
        EXPECT_EQ(till::confirm_payment(form, state, db), c.result);
        EXPECT_EQ(state.payment_confirmed, c.result == PaymentCheck::Confirmed ? 1 : 0);
        const auto messages = prompts.messages();
        // A confirmed payment raises no box at all.
        if (c.result == PaymentCheck::Confirmed) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // Each refusal raises exactly one information box.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, MessageIcon::Information);
        // CardShortfall has its own caption and fixed text; every other refusal here is captioned
        // 系统提示.
        if (c.result == PaymentCheck::CardShortfall) {
            EXPECT_EQ(messages[0].text, card_message);
            EXPECT_EQ(messages[0].caption, "储值卡额不足");
            // Nothing was taken from the window yet.
            EXPECT_EQ(state.payment_method, "");
        } else if (c.result == PaymentCheck::CardAboveDue) {
            EXPECT_EQ(messages[0].text, std::string("储值卡额不能大于") + c.message + "元，储值卡不能找零！");
            EXPECT_EQ(messages[0].caption, "系统提示");
            EXPECT_EQ(state.payment_method, "");
        } else if (c.result == PaymentCheck::VoucherAboveDue || c.result == PaymentCheck::BelowZero ||
                   c.result == PaymentCheck::NotNumber) {
            EXPECT_EQ(messages[0].text, c.result != PaymentCheck::VoucherAboveDue
                                            ? std::string(c.message)
                                            : std::string("代金券额不能大于") + c.message + "元，代金券不能找零！");
            EXPECT_EQ(messages[0].caption, "系统提示");
            EXPECT_EQ(state.payment_method, "");
        } else {
            // payment_method is not held to empty here: by the time a shortfall is found, the
            // tendered amount and the change are already in state, as the last test shows.
            EXPECT_EQ(messages[0].text, std::string("付款金额不能小于应付金额！差额为：") + c.message);
            EXPECT_EQ(messages[0].caption, "系统提示");
        }
    }
}

TEST_F(PaymentCheckTest, WhatOkWritesForEachMethod) {
    // 500 is above every card part in the table, so the balance check never refuses here.
    add_member("M001", "500");
    struct Case {
        PaymentMethod method;
        const char* tendered;
        const char* card;
        const char* voucher;
        bool receipt;
        // expected
        const char* method_name;
        const char* change;
        const char* card_out;
        const char* voucher_out;
    };
    // The Card method with 100 in the tendered box writes card_amount 0.00: single methods leave
    // both part outputs at 0.00 and put the amount in tendered_amount. Combined 55 + 20 + 25 = 100
    // writes the parts as 20.00 and 25.00 with no change.
    const Case cases[] = {
        {PaymentMethod::Cash, "120", "", "", true, "现金", "20.00", "0.00", "0.00"},
        {PaymentMethod::Voucher, "100", "", "", false, "代金券", "0.00", "0.00", "0.00"},
        {PaymentMethod::Card, "100", "", "", true, "储值卡", "0.00", "0.00", "0.00"},
        // The card pays what the cash and voucher parts leave due, no more.
        {PaymentMethod::Combined, "55", "20", "25", false, "联合结帐", "0.00", "20.00", "25.00"},
        {PaymentMethod::Combined, "75", "0", "25", false, "联合结帐", "0.00", "0.00", "25.00"},
        // Change only ever from cash.
        {PaymentMethod::Combined, "120", "0", "0", false, "联合结帐", "20.00", "0.00", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method_name);
        PaymentState state = due("100.00");
        PaymentForm form = opened(state, 1, "M001");
        // The receipt tick is set on the form directly and comes back in state as 1 or 0.
        form.print_receipt = c.receipt;
        till::choose_payment_method(form, state, c.method);
        type(form, state, PaymentBox::Tendered, c.tendered);
        // Leaving adds the ￥ and two decimals, so tendered_amount is compared with the box after
        // strip_yuan.
        till::payment_box_left(form, PaymentBox::Tendered);
        if (c.method == PaymentMethod::Combined) {
            type(form, state, PaymentBox::Card, c.card);
            till::payment_box_left(form, PaymentBox::Card);
            type(form, state, PaymentBox::Voucher, c.voucher);
            till::payment_box_left(form, PaymentBox::Voucher);
        }
        // The remark is set without focus or change calls, since a text box needs none.
        form.销售付款编辑框2 = "送货上门";

        ASSERT_EQ(till::confirm_payment(form, state, db), PaymentCheck::Confirmed);
        EXPECT_EQ(state.payment_confirmed, 1);
        EXPECT_EQ(state.payment_method, c.method_name);
        EXPECT_EQ(state.tendered_amount, till::strip_yuan(form.销售付款编辑框1));
        EXPECT_EQ(state.tendered_amount.find("￥"), std::string::npos);
        EXPECT_EQ(state.change_amount, c.change);
        EXPECT_EQ(state.card_amount, c.card_out);
        EXPECT_EQ(state.voucher_amount, c.voucher_out);
        // received_total is 100.00 in every case, including 120 cash with 20.00 change, so it
        // holds the due rather than the amount handed over.
        EXPECT_EQ(state.received_total, "100.00");
        // No rounding step ran, so the due is unchanged.
        EXPECT_EQ(state.receivable_total, "100.00");
        EXPECT_EQ(state.sale_remark, "送货上门");
        EXPECT_EQ(state.print_receipt, c.receipt ? 1 : 0);
        EXPECT_TRUE(prompts.messages().empty());
    }
}

// The remark goes into the checkout's 备注 (200 characters): a longer one
// is refused before anything is stored, the same on every engine.
TEST_F(PaymentCheckTest, ARemarkTheColumnCannotHoldIsRefusedAtOk) {
    PaymentState state = due("100.00");
    PaymentForm form = opened(state);
    type(form, state, PaymentBox::Tendered, "100");
    // One character over the 200 the column holds.
    form.box(PaymentBox::Remark) = std::string(201, 'x');
    EXPECT_EQ(till::confirm_payment(form, state, db), PaymentCheck::BadRemark);
    EXPECT_EQ(state.payment_confirmed, 0);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, "付款备注不能超过200个字符！");

    // After a refusal the same form and state can be confirmed again; exactly 200 characters pass
    // and are copied whole into sale_remark.
    form.box(PaymentBox::Remark) = std::string(200, 'x');
    EXPECT_EQ(till::confirm_payment(form, state, db), PaymentCheck::Confirmed);
    EXPECT_EQ(state.sale_remark, std::string(200, 'x'));
}

TEST_F(PaymentCheckTest, ARefusedOkCopiesTheBoxesButConfirmsNothing) {
    PaymentState state = due("100.00");
    PaymentForm form = opened(state);
    // 80 on 100.00 due falls short by 20.
    type(form, state, PaymentBox::Tendered, "80");
    EXPECT_EQ(till::confirm_payment(form, state, db), PaymentCheck::Shortfall);
    EXPECT_EQ(state.payment_confirmed, 0);
    // The tendered amount is copied as typed, unformatted because the box was never left. The
    // change is written by confirm_payment with two decimals, since type() passes the state only
    // as const.
    EXPECT_EQ(state.tendered_amount, "80");
    EXPECT_EQ(state.change_amount, "-20.00");
    // A second refusal does not confirm either; the cashier then cancels.
    EXPECT_EQ(till::confirm_payment(form, state, db), PaymentCheck::Shortfall);
    EXPECT_EQ(state.payment_confirmed, 0);
    EXPECT_EQ(prompts.messages().size(), 2u);
}

} // namespace
} // namespace till_payment_test
