// The payment window "付款" without the window: the texts of its boxes and
// labels, the checked method, the receipt box and the loading flag, and what
// each event does to them. The Qt window (till/checkout/ui/payment_window.h)
// mirrors its controls into a PaymentForm and calls these routines; the
// payment-info popup's texts come from payment_info below.
//
// Amounts in the window are "￥" followed by the number with 2 decimals; an
// amount box that has the focus holds the bare number so the cashier edits
// digits only. The change is (tendered + card part + voucher part) - amount
// due, negative while the payment falls short.
//
// The window writes nothing to the database. Its results are the fields of
// PaymentState that confirm_payment fills and payment_confirmed, which only
// a passed OK sets to 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::db { class Database; }

namespace till {

struct PaymentState;

// The method radio boxes 销售付款单选框1 to 销售付款单选框4.
enum class PaymentMethod { Cash = 1, Voucher = 2, Card = 3, Combined = 4 };

// "现金", "代金券", "储值卡", "联合结帐".
std::string payment_method_name(PaymentMethod method);
// The names of the three methods a receipt or a refund row is booked by.
inline constexpr const char* cash_method = "现金";
inline constexpr const char* voucher_method = "代金券";
inline constexpr const char* card_method = "储值卡";

// An amount to the cent, rounded half away from zero (never -0).
double cents(double amount);
// An amount as its column stores it: rounded once to the cent and written
// without trailing zeros (2.675 -> "2.68", 3.10 -> "3.1").
std::string stored_money(double amount);

// The four boxes: 销售付款编辑框1 (付款金额 / 现金金额), 销售付款编辑框2
// (销售备注), 销售付款编辑框3 (储值卡额), 销售付款编辑框4 (代金券额).
enum class PaymentBox { Tendered = 1, Remark = 2, Card = 3, Voucher = 4 };

// Top edge of the frame 备注方式外形框: below the three amount rows of a
// single method, or below the five of a combined payment (its change row
// under the card and voucher parts).
inline constexpr int remark_frame_top_single = 188;
inline constexpr int remark_frame_top_combined = 288;

inline constexpr const char* yuan_sign = "￥";

struct PaymentForm {
    std::string 销售付款标签3 = "￥0.00";        // the amount due, after any rounding
    std::string 销售付款标签2 = "付款金额：";    // or "现金金额：" (combined)
    std::string 销售付款编辑框1 = "￥0.00";      // tendered amount or cash part
    std::string 销售付款标签4 = "找零金额：";    // or "储值卡额：" (combined)
    std::string 销售付款标签5 = "￥0.00";        // the change (below the parts when combined)
    std::string 销售付款编辑框3 = "￥0.00";      // card part
    std::string 销售付款编辑框4 = "￥0.00";      // voucher part
    std::string 销售付款编辑框2;                 // remark
    std::string 销售付款标签8 = "现金";          // the method's name

    PaymentMethod method = PaymentMethod::Cash;  // the checked radio box
    // 销售付款单选框3 and the card box 销售付款编辑框3: usable only while a
    // member is attached to the sale.
    bool card_enabled = true;
    // 销售付款编辑框3, 销售付款编辑框4, 销售付款标签9 and the change row's
    // caption 销售付款标签10 are shown, the change label in that row.
    bool combined_rows_visible = false;
    int remark_frame_top = remark_frame_top_single;
    bool print_receipt = false;                  // 销售付款选择框1 "打印小票(F3)"

    // 1 while the window is created and filled: the amount boxes' focus and
    // change handlers do nothing and Enter does not confirm.
    int payment_window_loading = 0;

    // The member attached to the sale (the main window's member_selected and
    // its hidden box 会员编号).
    int member_selected = 0;
    std::string 会员编号;

    // The box a refused OK names (confirm_payment).
    PaymentBox refused_box = PaymentBox::Tendered;

    std::string& box(PaymentBox which);
    const std::string& box(PaymentBox which) const;
};

// The text without any "￥".
std::string strip_yuan(std::string_view text);
// A box or label text read as an amount: every "￥" removed, then read as
// a typed amount of money (common::read_typed_money: empty reads 0); nullopt
// when it is none (text, hex, an exponent, inf, nan, beyond a money column).
std::optional<double> payment_amount(std::string_view text);
// "￥" + the amount with 2 decimals.
std::string yuan_text(double amount);

// Creation of the window: rounding_amount emptied; the amount due
// ("￥" + receivable_total) in 销售付款标签3 and in 销售付款编辑框1; the
// receipt box ticked when the receipt setting 打印收银小票 is 0; the card
// method only with a member; the cash layout. The form is left loading: the
// window clears payment_window_loading once the tendered box has the focus.
PaymentForm open_payment(PaymentState& state, int member_selected, const std::string& member_number,
                         int receipt_setting);

// Whether the method's radio box can be chosen (储值卡 needs a member).
bool payment_method_available(const PaymentForm& form, PaymentMethod method);

// A click on a radio box (or its digit key): the method label and the
// layout. Leaving the combined payment puts the card and voucher parts back
// to "￥0.00" and recomputes the change.
void choose_payment_method(PaymentForm& form, const PaymentState& state, PaymentMethod method);

// Focus got: unless loading, an amount box loses its "￥" signs.
void payment_box_focused(PaymentForm& form, PaymentBox box);
// Focus lost: unless loading, an amount box shows "￥" + its number with 2
// decimals.
void payment_box_left(PaymentForm& form, PaymentBox box);
// The box's text changed (the form already holds it): unless loading, an
// amount box recomputes the change label.
void payment_box_changed(PaymentForm& form, const PaymentState& state, PaymentBox box);

// The keys the window gives a meaning.
enum class PaymentKey { Enter, F1, F3, F4, F5, F6, Up, Down, Other };

// What a key in a box asks the window to do.
struct PaymentKeyAction {
    enum Kind {
        PassOn,      // the key goes on to the box (typing); the focus stays
        Confirm,     // the OK step
        Close,       // close without confirming
        Rounding,    // the rounding step
        FocusMethod, // the focus to the checked method's radio box
        Focus,       // the focus to `target`
    };
    Kind kind = PassOn;
    PaymentBox target = PaymentBox::Tendered;
};

// A key in one of the four boxes. F3 flips the receipt box here and passes
// the key on; Enter confirms only outside loading.
PaymentKeyAction payment_box_key(PaymentForm& form, PaymentBox box, PaymentKey key);

// A key on a radio box: '1' to '4' choose that method when it can be
// chosen. The window then moves the focus to 销售付款编辑框1 whatever the key.
void payment_radio_key(PaymentForm& form, const PaymentState& state, int key);

// A key on the receipt box: F3 flips it. The window then moves the focus to
// 销售付款编辑框1 whatever the key.
void payment_receipt_box_key(PaymentForm& form, PaymentKey key);

// The rounding step after the rounding window closed, with the rounding that
// was in force before it opened: receivable_total becomes the amount before
// any rounding less the current rounding (2 decimals), the amount due
// 销售付款标签3 and the tendered box show it (the change follows), and a
// rounding above zero is noted in the remark box as "销售抹零：" + rounding +
// "元".
void apply_rounding_step(PaymentForm& form, PaymentState& state, const std::string& previous_rounding);

enum class PaymentCheck {
    Confirmed,
    BelowZero,       // a part below zero
    CardAboveDue,    // a card part above the amount due
    VoucherAboveDue, // a voucher part above what the card part leaves due
    CardShortfall,   // a card part above the member's balance
    Shortfall,       // the parts do not cover the amount due
    BadRemark,
    NotNumber,       // a part that is no amount ("<caption>不是数字…" or beyond a money column)
};

// A card part above the member's [帐户金额]: "储值卡付款金额大于储值卡帐户金额，不能支付！"
// (titled 储值卡额不足), shown by the payment window and by the pay when
// the balance it reads under the member's lock no longer holds the card part.
void show_card_shortfall();

// A card part above the amount due: a stored-value card gives no change,
// so the change only ever comes from the cash part.
// "储值卡额不能大于" + the most the card may pay + "元，储值卡不能找零！".
inline constexpr const char* card_above_due_prefix = "储值卡额不能大于";
inline constexpr const char* card_above_due_suffix = "元，储值卡不能找零！";
// The same for a voucher part above what the card part leaves due:
// "代金券额不能大于" + the most it may pay + "元，代金券不能找零！".
inline constexpr const char* voucher_above_due_prefix = "代金券额不能大于";
inline constexpr const char* voucher_above_due_suffix = "元，代金券不能找零！";
// A part below zero: the box's caption + "不能小于零！".
inline constexpr const char* below_zero_suffix = "不能小于零！";

// ---- the tender ----------------------------------------------------------------------

// One payment as one value: the amount due and what the customer hands
// over by each method, each part to the cent. A single method hands over
// its tendered amount by that method; 联合结帐 hands over the three parts.
struct Tender {
    PaymentMethod method = PaymentMethod::Cash;
    double due = 0;      // after any rounding
    double cash = 0;
    double card = 0;
    double voucher = 0;

    double paid() const { return cash + card + voucher; }
    // What was handed over less the amount due, to the cent; below zero
    // while the parts fall short. It only ever comes out of the cash: a
    // tender that passes check_tender has its card and voucher parts
    // together at most the amount due, so its change is at most its cash.
    double change() const;
    // The cash the drawer keeps: the cash part less the change.
    double cash_kept() const;
};

// The tender the window's boxes hold now, the amount due from `state`:
// each part the box's amount rounded to the cent, once, as the window shows
// it when the box is left.
Tender tender_of(const PaymentForm& form, const PaymentState& state);

struct TenderCheck {
    PaymentCheck result = PaymentCheck::Confirmed;
    PaymentBox box = PaymentBox::Tendered; // the box the cashier puts right
    std::string message;                   // what the cashier is told
};

// The tender checked as one, the first fault in this order: a part below
// zero (BelowZero, naming its box); a card part above the amount due
// (CardAboveDue), then a voucher part above what the card part leaves due
// (VoucherAboveDue): change comes only out of the cash, so the card and the
// voucher together pay at most the amount due and the change is at most
// the cash part, however much cash is handed over; parts that do not cover
// the amount due (Shortfall). Confirmed otherwise. Needs no database and
// shows nothing.
TenderCheck check_tender(const Tender& tender);

// The OK step. A remark that the checkout's 备注 cannot hold (see
// check_remark) is refused first with its message (BadRemark), then a part
// box that holds no amount (NotNumber, see payment_amount). Then the
// boxes are checked as one tender (check_tender): a part below zero, or a
// card or voucher part above what the other parts leave due, is refused
// with its message and nothing goes into `state`. With a member attached
// and a card part above zero, the card part is checked against the
// member's [帐户金额] (read through `db`); a shortfall shows
// "储值卡付款金额大于储值卡帐户金额，不能支付！" and stops. Otherwise the
// tender goes into `state` (state.tender, the value the pay books) with its
// parts and change as texts for the receipt and the displays (the change
// label shows the same), and when they cover the amount due
// payment_confirmed becomes 1; a short payment shows
// "付款金额不能小于应付金额！差额为：" + the (negative) difference. A refused
// OK leaves in form.refused_box the box to put right.
PaymentCheck confirm_payment(PaymentForm& form, PaymentState& state, platform::db::Database& db);

// The labels of the payment-info popup "付款信息", from the confirmed payment
// and the member's cash-back that the stored sale hands over
// (decide_rewards): every amount the cashier hands over is in view.
struct PaymentInfo {
    std::string 付款信息标签3; // amount due
    std::string 付款信息标签6; // amount paid: tendered + card + voucher
    std::string 付款信息标签5; // change
    std::string 付款信息标签8; // cash-back, "￥" + 2 decimals; empty when there is none
};
PaymentInfo payment_info(const PaymentState& state, double cashback = 0);

} // namespace till
