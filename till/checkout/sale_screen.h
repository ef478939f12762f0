// The main till window's data without the window: the texts of its boxes and
// labels, its lists as models, the payment state and the flags the till's
// routines share. The Qt window binds its controls to a SaleScreen (the
// member names are the controls' names); the routines here and in the other
// checkout and posting files work on it without a display.
#pragma once

#include "common/datetime.h"
#include "common/documents/posting.h"
#include "platform/ui/core/list_model.h"
#include "till/checkout/payment.h"

#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace till {

// What the payment of one sale leaves behind. Every amount but the tender
// is a text; a number is read from it with the text-to-number rule.
struct PaymentState {
    std::string receivable_total;  // 应收, 2 decimals
    std::string received_total;    // 收款
    std::string payable_total;     // 应付
    std::string paid_total;        // 付款
    std::string payment_method;    // 现金, 代金券, 储值卡 or 联合结帐
    std::string sale_remark;       // stored as the checkout's remark
    std::string tendered_amount;   // without "￥"
    std::string change_amount;     // without "￥"
    std::string rounding_amount;   // 抹零: empty or 2 decimals
    std::string voucher_amount;    // "0.00" unless the payment is combined
    std::string card_amount;       // "0.00" unless the payment is combined
    int payment_confirmed = 0;     // 1 once the payment window's OK passed its checks
    // The tender that OK checked: the one value the pay books (its money
    // rows and the card's debit); the texts above only show it.
    std::optional<Tender> tender;
    int print_receipt = 0;         // the payment window's "打印小票(F3)" at OK
};

// Default window colour: red, green and blue 96.
inline constexpr int default_inface_colour = 6316128;
inline constexpr int clock_interval_ms = 1000;

// The goods code box 商品编码, where the focus goes back after most commands.
inline constexpr const char* goods_box = "商品编码";
// The form a till sale is stored under: the customer checkout.
inline constexpr const char* checkout_form = "客户结帐";
// 销售会员返现 while the sale gives no cash-back.
inline constexpr const char* idle_cashback = "返现金额:0.00";

struct SaleScreen {
    SaleScreen();   // the lists with their columns; 销售日期框1 = now

    // ---- boxes
    std::string 商品编码;
    std::string 商品数量 = "1";
    std::string 会员编号;        // hidden: the attached member's number
    std::string 会员名称;
    std::string 业务员;          // shopping guide, "导购[F11]："
    std::string 营业员;          // clerk
    std::string 客户编号;        // hidden
    std::string 客户名称;
    std::string 分仓;            // the till's warehouse

    // ---- labels
    std::string 单据编号;        // preview of the next customer-checkout number
    std::string 销售日期;
    std::string 操作员;
    std::string 合计数量 = "0.00";
    std::string 合计金额 = "0.00";
    std::string 商品金额 = "0.00";
    std::string 销售折扣金额 = "优惠折扣：0.00";
    std::string 销售会员返现 = idle_cashback;
    std::string 销售时间;
    std::string 超市名称标签1;
    std::string 前台会员标签1, 前台会员标签2, 前台会员标签3, 前台会员标签4, 前台会员标签5, 前台会员标签6;
    std::string 上一单据标签1, 上一单据标签2, 上一单据标签3, 上一单据标签4, 上一单据标签5;  // the last sale

    std::string caption;                  // the window's caption
    bool member_panel_visible = false;    // 会员信息外形框
    common::DateTime 销售日期框1;         // set when a sale starts; the pay or park stamps its own time
    std::string focus;                    // the control that gets the focus next

    // ---- lists (column 0 of each is the hidden row-number column "*")
    platform::ui::ListModel 销售商品列表框1;   // the sale's lines
    platform::ui::ListModel 销售商品列表框2;   // the last sale's lines
    platform::ui::ListModel 赠品列表框1;       // the sale's gift lines
    platform::ui::ListModel 赠品领取列表框1;   // gifts to collect
    platform::ui::ListModel 应收框;            // money grids of the checkout
    platform::ui::ListModel 实收框;
    platform::ui::ListModel 应付框;
    platform::ui::ListModel 实付框;

    PaymentState payment;

    // ---- flags and start-up settings
    int editing_existing_sale = 0;   // 1: the save routines update the current documents
    // What resuming saw of the held sale (common::document_stamp of its
    // checkout); its pay and its park-again are refused once the stored sale
    // no longer reads so. Empty for a new sale.
    std::string held_sale_stamp;
    // The numbers of a pay or park whose outcome is unknown (its commit's
    // answer was lost and the look-up could not reach the database): the
    // next pay or park looks them up before anything else.
    common::KeptNumbers kept_numbers;
    int member_selected = 0;
    int clear_guide_after_sale = 0;  // [possale] cleardaogou
    int clear_clerk_after_sale = 0;  // [possale] clearyinye
    bool ask_member_account = false; // [possaleinfo] memselinfo
    std::string till_number = "1";   // [possale] comuputer
    std::string operator_number;     // system_password.[编号]
    int inface = default_inface_colour;  // window colour (Windows RGB: 0x00BBGGRR)
};

// A member is attached to the sale: selected, with a number.
bool member_attached(const SaleScreen& screen);

// The six bare captions of the member panel.
void reset_member_labels(SaleScreen& screen);

// Puts the window back into the state of an empty sale. The customer boxes
// and the warehouse stay; the guide and clerk stay unless the clear flags
// say otherwise. 单据编号 gets a preview number (posting draws its own).
void start_new_sale(SaleScreen& screen, platform::db::Database& db);

// 单据编号 previews the next checkout number again, for a sale that is not
// a resumed held sale (whose number is its own): after something else (a
// return) has taken the number shown.
void preview_next_sale_number(SaleScreen& screen, platform::db::Database& db);

// The start-up settings, the captions, the operator session (which may end
// the program), the receipt and device settings, the warehouse and the
// walk-in customer. The window then paints itself in `inface` and starts the
// clock (clock_interval_ms) and the heartbeat
// (common::session_heartbeat_interval_ms).
void load_startup_settings(SaleScreen& screen, platform::db::Database& db);

// [possale] posstorer, else the first 商品分仓 of setup_sz (empty when none).
std::string default_warehouse(platform::db::Database& db);

// What the clock label 销售时间 shows: the local time as 09:05:03.
std::string clock_text();

} // namespace till
