#include "till/checkout/payment.h"

#include "till/checkout/line_edits.h"

#include "common/column_limits.h"
#include "common/data_access.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/sale_screen.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace till {

namespace {

using platform::text::money_text;
using platform::text::to_number;

bool is_amount_box(PaymentBox box) { return box != PaymentBox::Remark; }

void show_information(const std::string& text, const std::string& caption) {
    platform::ui::prompter().message(text, caption, platform::ui::MessageIcon::Information, false);
}

void recompute_change(PaymentForm& form, const PaymentState& state) {
    // A part below zero makes no tender: no change is shown for it (a
    // negative part would otherwise pass for change the drawer never gives).
    const Tender tender = tender_of(form, state);
    for (const double part : {tender.cash, tender.card, tender.voucher})
        if (platform::text::below_zero(part)) {
            form.销售付款标签5.clear();
            return;
        }
    // Nor for a box that holds no amount: it counts for nothing, not as 0.
    const std::optional<double> parts[] = {payment_amount(form.销售付款编辑框1), payment_amount(form.销售付款编辑框3),
                                           payment_amount(form.销售付款编辑框4)};
    double paid = 0;
    for (const std::optional<double>& part : parts) {
        if (!part) {
            form.销售付款标签5.clear();
            return;
        }
        paid += *part;
    }
    form.销售付款标签5 = yuan_text(paid - to_number(state.receivable_total));
}

void apply_method_layout(PaymentForm& form, const PaymentState& state) {
    if (form.method == PaymentMethod::Combined) {
        form.remark_frame_top = remark_frame_top_combined;
        form.combined_rows_visible = true;
        form.销售付款标签2 = "现金金额：";
        form.销售付款标签4 = "储值卡额：";
        return;
    }
    form.remark_frame_top = remark_frame_top_single;
    form.combined_rows_visible = false;
    form.销售付款标签2 = "付款金额：";
    form.销售付款标签4 = "找零金额：";
    // Parts of a combined payment must not count towards a single method.
    form.销售付款编辑框3 = yuan_text(0);
    payment_box_changed(form, state, PaymentBox::Card);
    form.销售付款编辑框4 = yuan_text(0);
    payment_box_changed(form, state, PaymentBox::Voucher);
}

// The caption of the box a part is typed in, as the window shows it.
std::string box_caption(PaymentMethod method, PaymentBox box) {
    switch (box) {
    case PaymentBox::Card: return "储值卡额";
    case PaymentBox::Voucher: return "代金券额";
    case PaymentBox::Tendered:
    case PaymentBox::Remark: break;
    }
    return method == PaymentMethod::Combined ? "现金金额" : "付款金额";
}
std::string box_caption(const Tender& tender, PaymentBox box) { return box_caption(tender.method, box); }

// The first box of the tender that holds no amount, told as the box's
// caption says it; Confirmed when every box holds one.
TenderCheck unreadable_part(const PaymentForm& form) {
    std::vector<PaymentBox> boxes{PaymentBox::Tendered};
    if (form.method == PaymentMethod::Combined) boxes.insert(boxes.end(), {PaymentBox::Card, PaymentBox::Voucher});
    for (const PaymentBox box : boxes) {
        const common::TypedMoney typed =
            common::read_typed_money(box_caption(form.method, box), strip_yuan(form.box(box)));
        if (!typed.value) return {PaymentCheck::NotNumber, box, typed.problem};
    }
    return {};
}

// The box each part of the tender is typed in.
PaymentBox part_box(const Tender& tender, PaymentBox combined_box) {
    return tender.method == PaymentMethod::Combined ? combined_box : PaymentBox::Tendered;
}

} // namespace

double cents(double amount) { return platform::text::round_half_away(amount, 2) + 0.0; }

std::string stored_money(double amount) { return platform::text::stored_number(amount, 2); }

std::string payment_method_name(PaymentMethod method) {
    switch (method) {
    case PaymentMethod::Cash: return cash_method;
    case PaymentMethod::Voucher: return voucher_method;
    case PaymentMethod::Card: return card_method;
    case PaymentMethod::Combined: break;
    }
    return "联合结帐";
}

std::string& PaymentForm::box(PaymentBox which) {
    switch (which) {
    case PaymentBox::Tendered: return 销售付款编辑框1;
    case PaymentBox::Remark: return 销售付款编辑框2;
    case PaymentBox::Card: return 销售付款编辑框3;
    case PaymentBox::Voucher: break;
    }
    return 销售付款编辑框4;
}

const std::string& PaymentForm::box(PaymentBox which) const { return const_cast<PaymentForm*>(this)->box(which); }

std::string strip_yuan(std::string_view text) {
    const std::string_view sign = yuan_sign;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, sign.size()) == sign) {
            i += sign.size();
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::optional<double> payment_amount(std::string_view text) {
    return common::read_typed_money("", strip_yuan(text)).value;
}

std::string yuan_text(double amount) { return yuan_sign + money_text(amount); }

PaymentForm open_payment(PaymentState& state, int member_selected, const std::string& member_number,
                         int receipt_setting) {
    PaymentForm form;
    form.payment_window_loading = 1;
    form.member_selected = member_selected;
    form.会员编号 = member_number;
    form.card_enabled = member_selected != 0;
    state.rounding_amount.clear();
    form.print_receipt = receipt_setting == 0;
    form.销售付款标签3 = yuan_sign + state.receivable_total;
    form.销售付款编辑框1 = form.销售付款标签3;
    form.method = PaymentMethod::Cash;
    form.销售付款标签8 = payment_method_name(form.method);
    apply_method_layout(form, state);
    return form;
}

bool payment_method_available(const PaymentForm& form, PaymentMethod method) {
    return method != PaymentMethod::Card || form.card_enabled;
}

void choose_payment_method(PaymentForm& form, const PaymentState& state, PaymentMethod method) {
    form.method = method;
    form.销售付款标签8 = payment_method_name(method);
    apply_method_layout(form, state);
}

void payment_box_focused(PaymentForm& form, PaymentBox box) {
    if (form.payment_window_loading != 0 || !is_amount_box(box)) return;
    form.box(box) = strip_yuan(form.box(box));
}

void payment_box_left(PaymentForm& form, PaymentBox box) {
    if (form.payment_window_loading != 0 || !is_amount_box(box)) return;
    // A box that holds no amount keeps what was typed, for the cashier to
    // put right: it is never shown as 0.
    if (const std::optional<double> amount = payment_amount(form.box(box))) form.box(box) = yuan_text(*amount);
}

void payment_box_changed(PaymentForm& form, const PaymentState& state, PaymentBox box) {
    if (form.payment_window_loading != 0 || !is_amount_box(box)) return;
    recompute_change(form, state);
}

PaymentKeyAction payment_box_key(PaymentForm& form, PaymentBox box, PaymentKey key) {
    const bool combined = form.method == PaymentMethod::Combined;
    const auto focus = [](PaymentBox target) { return PaymentKeyAction{PaymentKeyAction::Focus, target}; };
    switch (key) {
    case PaymentKey::Enter:
        if (form.payment_window_loading != 0) return {};
        return {PaymentKeyAction::Confirm};
    case PaymentKey::F5: return {PaymentKeyAction::Confirm};
    case PaymentKey::F1: return {PaymentKeyAction::FocusMethod};
    case PaymentKey::F4: return {PaymentKeyAction::Close};
    case PaymentKey::F6: return {PaymentKeyAction::Rounding};
    case PaymentKey::F3: form.print_receipt = !form.print_receipt; return {};
    case PaymentKey::Up:
        switch (box) {
        case PaymentBox::Tendered: return focus(PaymentBox::Remark);
        case PaymentBox::Card: return focus(PaymentBox::Tendered);
        case PaymentBox::Voucher: return focus(form.card_enabled ? PaymentBox::Card : PaymentBox::Tendered);
        case PaymentBox::Remark: return focus(combined ? PaymentBox::Voucher : PaymentBox::Tendered);
        }
        return {};
    case PaymentKey::Down:
        switch (box) {
        case PaymentBox::Tendered:
            if (!combined) return focus(PaymentBox::Remark);
            return focus(form.card_enabled ? PaymentBox::Card : PaymentBox::Voucher);
        case PaymentBox::Card: return focus(PaymentBox::Voucher);
        case PaymentBox::Voucher: return focus(PaymentBox::Remark);
        case PaymentBox::Remark: return focus(PaymentBox::Tendered);
        }
        return {};
    case PaymentKey::Other: break;
    }
    return {};
}

void payment_radio_key(PaymentForm& form, const PaymentState& state, int key) {
    if (key < '1' || key > '4') return;
    const auto method = static_cast<PaymentMethod>(key - '0');
    // A method the sale cannot use (the card without a member) stays
    // unchosen by key as it is by mouse.
    if (!payment_method_available(form, method)) return;
    choose_payment_method(form, state, method);
}

void payment_receipt_box_key(PaymentForm& form, PaymentKey key) {
    if (key == PaymentKey::F3) form.print_receipt = !form.print_receipt;
}

void apply_rounding_step(PaymentForm& form, PaymentState& state, const std::string& previous_rounding) {
    const double rounding = to_number(state.rounding_amount);
    // The amount due is always the amount before rounding less the current
    // rounding, so a second rounding replaces the first.
    state.receivable_total = money_text(to_number(state.receivable_total) + to_number(previous_rounding) - rounding);
    form.销售付款标签3 = yuan_sign + state.receivable_total;
    form.销售付款编辑框1 = form.销售付款标签3;
    payment_box_changed(form, state, PaymentBox::Tendered);
    if (platform::text::above_zero(rounding)) form.销售付款编辑框2 = "销售抹零：" + state.rounding_amount + "元";
}

void show_card_shortfall() { show_information("储值卡付款金额大于储值卡帐户金额，不能支付！", "储值卡额不足"); }

double Tender::change() const { return cents(paid() - due); }

double Tender::cash_kept() const { return cents(cash - change()); }

Tender tender_of(const PaymentForm& form, const PaymentState& state) {
    Tender tender;
    tender.method = form.method;
    tender.due = cents(to_number(state.receivable_total));
    // A box that holds no amount adds nothing; confirm_payment refuses it
    // before any tender is taken.
    const auto part = [](const std::string& text) { return cents(payment_amount(text).value_or(0)); };
    const double tendered = part(form.销售付款编辑框1);
    switch (form.method) {
    case PaymentMethod::Cash: tender.cash = tendered; break;
    case PaymentMethod::Voucher: tender.voucher = tendered; break;
    case PaymentMethod::Card: tender.card = tendered; break;
    case PaymentMethod::Combined:
        tender.cash = tendered;
        tender.card = part(form.销售付款编辑框3);
        tender.voucher = part(form.销售付款编辑框4);
        break;
    }
    return tender;
}

TenderCheck check_tender(const Tender& tender) {
    using platform::text::above_zero;
    const std::pair<double, PaymentBox> parts[] = {{tender.cash, part_box(tender, PaymentBox::Tendered)},
                                                   {tender.card, part_box(tender, PaymentBox::Card)},
                                                   {tender.voucher, part_box(tender, PaymentBox::Voucher)}};
    for (const auto& [amount, box] : parts)
        if (platform::text::below_zero(amount))
            return {PaymentCheck::BelowZero, box, box_caption(tender, box) + below_zero_suffix};
    // Change comes only out of the cash: the card and the voucher together
    // pay at most what is due, whatever cash is handed over beside them, so
    // the change (what was handed over beyond the amount due) is at most
    // the cash part. The card is typed first; the voucher pays at most what
    // the card leaves due.
    const auto most = [&](double others) { return std::max(0.0, cents(tender.due - others)); };
    if (above_zero(tender.card) && above_zero(tender.card - most(0)))
        return {PaymentCheck::CardAboveDue, part_box(tender, PaymentBox::Card),
                card_above_due_prefix + money_text(most(0)) + card_above_due_suffix};
    if (above_zero(tender.voucher) && above_zero(tender.voucher - most(tender.card)))
        return {PaymentCheck::VoucherAboveDue, part_box(tender, PaymentBox::Voucher),
                voucher_above_due_prefix + money_text(most(tender.card)) + voucher_above_due_suffix};
    const double difference = tender.paid() - tender.due;
    if (!platform::text::at_least_zero(difference))
        // The difference of two decimal amounts carries binary noise in its
        // last digits (99.99 - 100 is -0.010000000000005116); at 7 decimals
        // it reads as the cashier typed it.
        return {PaymentCheck::Shortfall, PaymentBox::Tendered,
                "付款金额不能小于应付金额！差额为：" + platform::text::stored_number(difference, 7)};
    return {};
}

PaymentCheck confirm_payment(PaymentForm& form, PaymentState& state, platform::db::Database& db) {
    // The remark goes into the checkout's 备注: refused here, before the
    // posting, when that column cannot hold it.
    if (!check_remark(form.销售付款编辑框2, "付款备注")) {
        form.refused_box = PaymentBox::Remark;
        return PaymentCheck::BadRemark;
    }
    // Every part an amount, never text read as 0.
    if (const TenderCheck unreadable = unreadable_part(form); unreadable.result != PaymentCheck::Confirmed) {
        form.refused_box = unreadable.box;
        show_information(unreadable.message, "系统提示");
        return unreadable.result;
    }
    // The boxes as one tender: no part below zero, no change from a card or
    // a voucher.
    const Tender tender = tender_of(form, state);
    const TenderCheck check = check_tender(tender);
    form.refused_box = check.box;
    if (check.result != PaymentCheck::Confirmed && check.result != PaymentCheck::Shortfall) {
        show_information(check.message, "系统提示");
        return check.result;
    }
    if (form.member_selected != 0) {
        const double card = tender.card;
        // Only a card part is held against the balance: a member whose
        // balance is below zero may still pay in cash or by voucher.
        if (platform::text::above_zero(card)) {
            const double balance = to_number(common::db_read_field_eq(db, common::object_table_name(db, "会员"),
                                                                      "帐户金额", "会员编号", form.会员编号));
            if (platform::text::above_zero(card - balance)) {
                show_card_shortfall();
                return PaymentCheck::CardShortfall;
            }
        }
    }

    // The change the window shows is the change the tender makes, which
    // the pay books: the cash part less it stays in the drawer. The texts
    // only show what was typed; the pay reads the tender.
    form.销售付款标签5 = yuan_text(tender.change());
    state.print_receipt = form.print_receipt ? 1 : 0;
    state.payment_method = payment_method_name(tender.method);
    state.sale_remark = form.销售付款编辑框2;
    state.change_amount = money_text(tender.change());
    state.tendered_amount = strip_yuan(form.销售付款编辑框1);
    state.card_amount = strip_yuan(form.销售付款编辑框3);
    state.voucher_amount = strip_yuan(form.销售付款编辑框4);
    state.received_total = state.receivable_total;
    state.tender.reset();

    if (check.result == PaymentCheck::Confirmed) {
        // The value the pay books, never read back from the texts.
        state.tender = tender;
        state.payment_confirmed = 1;
        return PaymentCheck::Confirmed;
    }
    show_information(check.message, "系统提示");
    return PaymentCheck::Shortfall;
}

PaymentInfo payment_info(const PaymentState& state, double cashback) {
    PaymentInfo info;
    if (platform::text::above_zero(cashback)) info.付款信息标签8 = yuan_text(cashback);
    info.付款信息标签3 = yuan_sign + state.receivable_total;
    info.付款信息标签6 =
        yuan_text(to_number(state.tendered_amount) + to_number(state.card_amount) + to_number(state.voucher_amount));
    info.付款信息标签5 = yuan_sign + state.change_amount;
    return info;
}

} // namespace till
