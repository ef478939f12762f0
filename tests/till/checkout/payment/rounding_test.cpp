// The rounding window's rules without a display.
#include "till/checkout/rounding.h"

#include "platform/ui/core/prompter.h"
#include "till/checkout/sale_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using till::PaymentState;
using till::RoundingCheck;
using till::RoundingForm;

// Builds a payment state with only the receivable total and the rounding already applied set.
// Every other field keeps its default, so each case differs in just these two texts.
PaymentState state_of(const std::string& receivable, const std::string& rounding) {
    PaymentState state;
    state.receivable_total = receivable;
    state.rounding_amount = rounding;
    return state;
}

// The amount before rounding is the receivable plus the rounding already taken: 99.50 + 0.50 gives
// 100.00, and 12.3 + 0.7 gives 13.00. The box reopens on that earlier rounding shown to two
// places, with an empty one showing 0.00. The amount after is the receivable, written to two
// places.
TEST(RoundingRules, OpensOnTheAmountBeforeAnyRounding) {
    struct Case {
        const char* receivable;
        const char* rounding;
        const char* before;
        const char* box;
        const char* after;
    };
    const Case cases[] = {
        {"100.00", "", "100.00", "0.00", "100.00"},     // first rounding
        {"99.50", "0.50", "100.00", "0.50", "99.50"},   // reopened after 0.50
        {"12.3", "0.7", "13.00", "0.70", "12.30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receivable);
        const RoundingForm form = till::open_rounding(state_of(c.receivable, c.rounding));
        EXPECT_EQ(form.销售抹零标签3, c.before);
        EXPECT_EQ(form.销售抹零编辑框1, c.box);
        EXPECT_EQ(form.销售抹零标签6, c.after);
    }
}

// Text in the box shows no amount after rounding, never the amount less 0.
TEST(RoundingRules, EveryKeystrokeShowsTheAmountAfterRounding) {
    // One form serves every keystroke and each text replaces the last, so the amount after is
    // worked out afresh from the box each time and never builds on the previous result.
    RoundingForm form = till::open_rounding(state_of("100.00", ""));
    // "0." and an empty box both count as zero. Text that is not a plain decimal clears the amount
    // after. A negative rounding raises the amount: 100.00 - (-2) gives 102.00.
    for (const auto& [typed, after] :
         {std::pair{"0", "100.00"}, std::pair{"0.", "100.00"}, std::pair{"0.5", "99.50"}, std::pair{"", "100.00"},
          std::pair{"x", ""}, std::pair{"0x1", ""}, std::pair{"-2", "102.00"}}) {
        form.销售抹零编辑框1 = typed;
        till::rounding_box_changed(form);
        EXPECT_EQ(form.销售抹零标签6, after) << typed;
    }
}

TEST(RoundingRules, OkStoresTheRoundingOrRefusesIt) {
    struct Case {
        const char* typed;
        RoundingCheck result;
        const char* stored;   // rounding_amount afterwards
        const char* message;  // "" = none
    };
    const Case cases[] = {
        {"0.5", RoundingCheck::Accepted, "0.50", ""},
        {"0", RoundingCheck::Accepted, "0.00", ""},
        {"", RoundingCheck::Accepted, "0.00", ""},
        {"0.555", RoundingCheck::Accepted, "0.56", ""},
        {"100", RoundingCheck::Accepted, "100.00", ""},            // the whole amount may go
        {"-0.001", RoundingCheck::Accepted, "0.00", ""},           // rounds to zero
        {"100.004", RoundingCheck::Accepted, "100.00", ""},        // rounds to the amount
        {"100.01", RoundingCheck::AboveAmount, "0.30", "抹零金额不能大于应付金额！"},
        {"-0.01", RoundingCheck::BelowZero, "0.30", "抹零金额不能小于零！"},
        {"-5", RoundingCheck::BelowZero, "0.30", "抹零金额不能小于零！"},
        // Text is refused naming the box, never read as 0.
        {"abc", RoundingCheck::NotNumber, "0.30", "抹零金额不是数字，请重新核对！"},
        {"0x10", RoundingCheck::NotNumber, "0.30", "抹零金额不是数字，请重新核对！"},
        {"1e1", RoundingCheck::NotNumber, "0.30", "抹零金额不是数字，请重新核对！"},
        {"inf", RoundingCheck::NotNumber, "0.30", "抹零金额不是数字，请重新核对！"},
        {"nan", RoundingCheck::NotNumber, "0.30", "抹零金额不是数字，请重新核对！"},
        {"1e308", RoundingCheck::NotNumber, "0.30", "“抹零金额”的数值超出范围（整数部分最多16位），请修改！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh scripted prompter per case, in scope only for this iteration, collects the
        // message boxes so each case sees only its own.
        platform::ui::ScriptedPrompter prompts;
        platform::ui::PrompterScope scope(prompts);
        PaymentState state = state_of("99.70", "0.30");
        RoundingForm form = till::open_rounding(state);
        ASSERT_EQ(form.销售抹零标签3, "100.00");
        form.销售抹零编辑框1 = c.typed;
        // The change handler runs before OK, as it does after typing, so confirm_rounding sees the
        // form as the window would leave it.
        till::rounding_box_changed(form);

        EXPECT_EQ(till::confirm_rounding(form, state), c.result);
        EXPECT_EQ(state.rounding_amount, c.stored);
        EXPECT_EQ(state.receivable_total, "99.70") << "the payment window lowers the amount due, not this one";
        const auto messages = prompts.messages();
        // An empty message in the table means the case must raise no prompt at all.
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].caption, "系统提示");
            EXPECT_EQ(messages[0].icon, platform::ui::MessageIcon::Information);
        }
    }
}

} // namespace
