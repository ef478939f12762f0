// Members at the till: attaching a member to the sale (typed into the member
// box or picked), the status, expiry and password checks, the member panel,
// the member's rate on the sale's lines, the cash-back hint, and detaching.
//
// A member's rate is the lower of [常扣] and [促扣] and applies only to goods
// whose [分类码] is the member's [限品种] (all goods when it is empty).
// Attaching a member gives every such line the member's rate unless it
// already has a better discount. Detaching (or replacing) the member never
// reprices the lines: each keeps the discount it carries.
#pragma once

#include "common/datetime.h"

#include <functional>
#include <string>

namespace platform::db { class Database; }

namespace till {

struct SaleScreen;

// The member row as the till reads it when a member is attached; every value
// is text. No row leaves every field empty.
struct MemberRecord {
    std::string 会员编号;
    std::string 会员状态;   // "正常" = usable
    std::string 使用期限;   // "Y": the membership ends with 截止日期
    std::string 截止日期;   // the last valid day
    std::string 会员密码;   // hex-RC4 text; empty = no password
    std::string 会员等级;
    std::string 会员积分;
    std::string 常扣;       // plain number text
    std::string 促扣;       // plain number text
    std::string 返;         // plain number text
    std::string 帐户金额;
    std::string 限品种;
    std::string 信用额度;
    std::string 会员名称;
};

// "select *" of the member table for the number; the last row read wins.
MemberRecord read_member(platform::db::Database& db, const std::string& number);

// The lower of [常扣] and [促扣]; on a tie [常扣].
double member_rate(const MemberRecord& member);

// True when a membership limited in time ([使用期限] "Y") ended before the
// day of `now`: the day in [截止日期] is still valid. A missing or unreadable
// date counts as long past.
bool member_expired(const MemberRecord& member, const common::DateTime& now);
// The one expiry rule, for every reader of the member row: [使用期限] and
// [截止日期] as stored.
bool membership_expired(const std::string& limited, const std::string& last_day, const common::DateTime& now);

// The one check of a member signing in, to a sale (typed, picked or
// resumed with a held sale) or at the gift redemption: the state through
// the member's account (sign_in_refusal, till/checkout/member_account.h):
// the status must be "正常" (a member row that no longer exists reads as
// locked); a membership past its time limit is locked in the member table
// (修改日期 today) and refused; then a card with a password asks for it.
// Empty when the member may be used, else the refusal message, already
// shown.
std::string check_member_for_sale(platform::db::Database& db, const MemberRecord& member, const std::string& number);

// The member panel's six labels for an attached member.
void show_member_labels(SaleScreen& screen, const MemberRecord& member, const std::string& number,
                        const std::string& name);

// The panel's 帐户余额 read again from the member table, for an attached
// member (a card pay refused for the balance: the panel shows what the card
// holds now, also when another till has spent from it).
void refresh_member_balance(SaleScreen& screen, platform::db::Database& db);

// Key-down handler of the member box 会员名称: Enter runs enter_member and
// returns true (the key goes on); every other key goes to `dispatch`
// (dispatch_key) with its modifier, whose result is returned.
bool on_member_box_key(SaleScreen& screen, platform::db::Database& db, int key, int modifier,
                       const std::function<bool(int key, int modifier)>& dispatch);

// Enter in 会员名称: resets the panel captions, 会员编号 and the cash-back
// label; with text in the box, the member input picker 智能对象输入 resolves
// it and the member is attached when the checks pass.
void enter_member(SaleScreen& screen, platform::db::Database& db);

// Ctrl+F2 and the member button: the object picker for 会员, then the checks.
void choose_member(SaleScreen& screen, platform::db::Database& db);

// Detaches the member: 会员编号 and 会员名称 empty, the cash-back label idle,
// the panel hidden, member_selected cleared, the focus on 商品编码. The lines
// keep the discounts they carry and the totals stay.
void clear_member(SaleScreen& screen, platform::db::Database& db);

// Gives every line of the sale grid whose goods fall under `category` (all
// when it is empty) the discount of `rate`, unless the line already has a
// better one; then 销售折扣金额 and 合计金额.
void apply_member_discount(SaleScreen& screen, platform::db::Database& db, const std::string& category, double rate);

} // namespace till
