// The gift-redemption window's data and rules without the window: a settled
// sale's purchased goods, the member signing in, the preview of the gifts
// and cash-back the sale entitles to, and the redemption (its posting, in
// till/posting/redemption_posting.h, writes what the collection found in one
// transaction).
//
// Every change in the window runs evaluate_gifts in preview mode, which
// writes nothing and shows its warnings; F5 runs the same collection as a
// preview (so its questions and warnings come first) and then posts what it
// found.
#pragma once

#include "common/datetime.h"
#include "platform/ui/core/list_model.h"
#include "till/returns/returns.h"

#include <set>
#include <string>

namespace platform::db { class Database; }

namespace till {

inline constexpr int gift_preview = 0;
inline constexpr int gift_process = 1;

struct GiftScreen {
    GiftScreen();   // the grids with their columns; 日期 = today

    std::string 销售单编号;
    common::DateTime 日期;
    std::string 赠品兑换日期;
    bool 会员 = false;             // the check box 赠品兑换选择框1; 会员编号 is enabled while checked
    std::string 会员编号;
    std::string 会员名称;          // hidden
    std::string 赠品兑换标签6;     // the member's points
    std::string 销售会员返现;
    bool 返现_visible = false;
    std::string 分仓;              // hidden: the sale's warehouse
    std::string 商品赠品编号;

    platform::ui::ListModel 所购商品框1;   // purchased goods (折扣 per unit)
    platform::ui::ListModel 赠品框;        // the gifts the sale entitles to
    platform::ui::ListModel 赠品列表框1;   // hidden: the lines of one gift document

    double gift_rebate_total = 0;
    std::string loaded_sale;   // the sale 所购商品框1 was loaded from
    // The member whose sign-in passed (status, expiry, password). Only this
    // member takes part: a number typed into 会员编号 without Enter or F2
    // is no member at all.
    std::string signed_in_member;
    // The warnings shown since the sale was loaded: each comes once, not at
    // every preview.
    std::set<std::string> warned;
    // The numbers of a redemption whose outcome is unknown (post_redemption).
    common::KeptNumbers kept_numbers;
    std::string focus;
};

void reset_gift_window(GiftScreen& screen);
// The check box 会员 (clicked, or F1 after toggling).
void set_gift_member_box(GiftScreen& screen, Database& db, bool checked);
void load_sale_for_gifts(GiftScreen& screen, Database& db, const ReplyChooser& chooser = {});
void sign_in_gift_member(GiftScreen& screen, Database& db, const ReplyChooser& picker = {});
void clear_gift_member(GiftScreen& screen);
void add_purchased_goods(GiftScreen& screen, Database& db, const ReplyChooser& picker = {});
void append_purchased_lines(GiftScreen& screen, Database& db, const std::string& item,
                            const std::string& delivery_number);
void delete_purchased_line(GiftScreen& screen, Database& db);
// F3: the purchased grid emptied and the gifts evaluated again.
void clear_purchased_goods(GiftScreen& screen, Database& db);

bool member_gifts_redeemed(GiftScreen& screen, Database& db);
bool goods_gifts_redeemed(GiftScreen& screen, Database& db);

// The member of the redemption: 会员编号 when the box 会员 is checked and
// that very number signed in; empty otherwise.
std::string gift_member(const GiftScreen& screen);

inline constexpr const char* member_not_signed_in_message =
    "会员尚未登录，请在会员编号中按回车或按F2登录会员后再兑换！";

// Preview: fills 赠品框 and the cash-back label, writes nothing. Process:
// the same, then everything in one transaction and the window reset; true
// when the redemption was stored (a failure has been reported, the window
// keeps what it shows).
bool evaluate_gifts(GiftScreen& screen, Database& db, int mode);
// F5: 赠品框 emptied, then the redemption of the loaded sale. A member
// number that did not sign in is refused (member_not_signed_in_message)
// with nothing written. After the commit the cashier is told "赠品兑换处理完毕！"
// with the gifts to hand over and the cash-back still to pay.
bool redeem_gifts(GiftScreen& screen, Database& db);

} // namespace till
