/*
 * Attaches a member to the sale screen and detaches one. enter_member and choose_member reset the
 * panel and resolve a number through a picker, then attach_member reads the row, runs
 * check_member_for_sale (state through sign_in_refusal, then the password), fills the panel
 * labels, reprices the grid's lines with member_rate and sets the cash-back hint. Any refusal or
 * empty number ends in detach_member, which clears the screen's member fields but leaves the lines
 * as they are. Every step shares the SaleScreen fields (会员编号, 会员名称, 销售会员返现, the grid) and reads
 * the member table through read_member.
 */
#include "till/checkout/members.h"

#include "common/cipher.h"
#include "common/data_access.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/member_account.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/unit_price.h"

namespace till {

namespace {

using platform::text::money_text;
using platform::text::number_text;
using platform::text::to_number;
using platform::ui::ListModel;

constexpr int enter_key = 13;

std::string goods_table(platform::db::Database& db) { return common::object_table_name(db, "商品"); }

// A rate column read as a number; an empty one is full price, never free.
double rate_value(const std::string& text) { return platform::text::trim(text).empty() ? 1.0 : to_number(text); }

// A blank value stays empty, so rate_value later reads it as full price (1.0); any other text is
// normalised through to_number and number_text.
std::string plain_number(const std::string& text) {
    return platform::text::trim(text).empty() ? std::string() : number_text(to_number(text));
}

// The goods category of a line, from the goods row of its name, number and
// package spec.
std::string line_category(platform::db::Database& db, const std::string& goods, const ListModel& grid, int row) {
    // The goods row must match all four cells of the line; apply_member_discount compares the
    // result with the member's 限品种.
    return common::db_read_field_where(db, goods, "分类码",
                                       common::sql_eq(db, "商品名称", grid.cell(row, "商品名称")) + " and " +
                                           common::sql_eq(db, "商品编号", grid.cell(row, "商品编号")) + " and " +
                                           common::sql_eq(db, "包装规格", grid.cell(row, "包装规格")) + " and " +
                                           common::sql_eq(db, "规格编号", grid.cell(row, "规格编号")));
}

// The per-unit discount that `rate` gives a line, as the line holds it.
double rated_discount(double rate, double unit_price) {
    // Below full price the discount comes out negative: rate 0.9 on a unit price of 12.50 gives
    // (0.9 - 1) * 12.50 = -1.25.
    return platform::text::round_half_away((rate - 1) * unit_price, 2);
}

void detach_member(SaleScreen& screen) {
    screen.会员编号.clear();
    screen.会员名称.clear();
    // Resets the cash-back hint; attach_member sets it again only when its conditions hold.
    screen.销售会员返现 = idle_cashback;
    screen.member_panel_visible = false;
    screen.focus = "商品编码";
    screen.member_selected = 0;
    // Lines keep the rates they already carry: detaching a member never
    // reprices what is on the screen.
}

// The checks and the panel, for the number in 会员编号.
void attach_member(SaleScreen& screen, platform::db::Database& db) {
    const std::string number = screen.会员编号;
    if (number.empty()) {
        detach_member(screen);
        return;
    }

    // The check goes by the typed `number`, not by member.会员编号, so a row that no longer exists
    // still reaches sign_in_refusal and is refused as locked.
    const MemberRecord member = read_member(db, number);
    if (!check_member_for_sale(db, member, number).empty()) {
        // check_member_for_sale has already shown the refusal, so detaching is all that is left to
        // do.
        detach_member(screen);
        return;
    }

    const double rate = member_rate(member);
    show_member_labels(screen, member, number, screen.会员名称);

    ListModel& grid = screen.销售商品列表框1;
    if (grid.row_count() > 0) {
        // A line keeps the better of the discount it has and the new member's.
        apply_member_discount(screen, db, member.限品种, rate);
        grid.set_current_row(grid.row_count() - 1);
    }

    const double cashback = to_number(member.返);
    const double total = common::grid_column_sum(grid, grid.column_index("金额"));
    // The hint needs 返 above zero and the grid total at or above 信用额度: with 返 5 and 信用额度 100, a
    // total of 120 shows it, while 80 leaves the idle label the callers set. The total is taken
    // once, at the moment of attaching.
    if (platform::text::above_zero(cashback) && platform::text::at_least_zero(total - to_number(member.信用额度)))
        screen.销售会员返现 = "返现：[" + member.限品种 + "]" + money_text(cashback);

    screen.member_panel_visible = true;
    screen.focus = "商品编码";
    screen.member_selected = 1;
}

} // namespace

std::string check_member_for_sale(platform::db::Database& db, const MemberRecord& member, const std::string& number) {
    // The state through the member's account, which locks a membership
    // found run out; a sign-in whose transaction failed has been reported.
    const std::optional<std::string> state = sign_in_refusal(db, number);
    // A failed sign-in transaction was reported by sign_in_refusal, so the locked message is
    // returned here without being shown a second time.
    if (!state) return member_locked_message;
    std::string refusal = *state;
    // The password is asked for only when the state allows the member and a password is stored; a
    // cancelled prompt (nullopt) refuses just as a wrong entry does.
    if (refusal.empty() && !member.会员密码.empty()) {
        const std::optional<std::string> typed =
            platform::ui::prompter().input_text("请输入当前会员帐号密码：", "会员帐号密码", "", true);
        if (!typed || *typed != common::rc4_decrypt_hex(member.会员密码, common::text_cipher_key()))
            refusal = "会员帐号密码输入错误，请核对后重新输入！";
    }
    if (!refusal.empty()) common::show_message(refusal, common::message_warning);
    return refusal;
}

void show_member_labels(SaleScreen& screen, const MemberRecord& member, const std::string& number,
                        const std::string& name) {
    screen.前台会员标签1 = "会员编号：" + number;
    screen.前台会员标签2 = "会员名称：" + name;
    screen.前台会员标签3 = "会员级别：" + member.会员等级;
    screen.前台会员标签4 = "会员积分：" + number_text(to_number(member.会员积分));
    screen.前台会员标签5 = "会员折扣：" + number_text(member_rate(member));
    screen.前台会员标签6 = "帐户余额：" + money_text(to_number(member.帐户金额));
}

void refresh_member_balance(SaleScreen& screen, platform::db::Database& db) {
    // Does nothing unless a member is attached.
    if (screen.member_selected == 0 || screen.会员编号.empty()) return;
    const MemberRecord member = read_member(db, screen.会员编号);
    // A member row gone meanwhile leaves the panel as it was.
    if (member.会员编号.empty()) return;
    screen.前台会员标签6 = "帐户余额：" + money_text(to_number(member.帐户金额));
}

MemberRecord read_member(platform::db::Database& db, const std::string& number) {
    MemberRecord member;
    const std::string table = common::sql_table(member_table(db));
    // With no member table the record stays empty, which callers read as no member.
    if (table.empty()) return member;
    platform::db::RecordSet records =
        db.query("select * from " + table + " where " + common::sql_eq(db, "会员编号", number));
    // With several matching rows the last one read wins; with none, every field stays empty.
    for (bool more = records.first(); more; more = records.next()) {
        member.会员编号 = records.text("会员编号");
        member.会员状态 = records.text("会员状态");
        member.使用期限 = records.text("使用期限");
        member.截止日期 = records.text("截止日期");
        member.会员密码 = records.text("会员密码");
        member.会员等级 = records.text("会员等级");
        member.会员积分 = records.text("会员积分");
        member.常扣 = plain_number(records.text("常扣"));
        member.促扣 = plain_number(records.text("促扣"));
        member.返 = plain_number(records.text("返"));
        member.帐户金额 = records.text("帐户金额");
        member.限品种 = records.text("限品种");
        member.信用额度 = records.text("信用额度");
        member.会员名称 = records.text("会员名称");
    }
    return member;
}

double member_rate(const MemberRecord& member) {
    const double regular = rate_value(member.常扣);
    const double promotion = rate_value(member.促扣);
    // The promotion rate wins only when it is lower beyond the tolerance: 常扣 0.95 and 促扣 0.9 give
    // 0.9. Equal rates give 常扣, and both empty give 1.0.
    return platform::text::below_zero(promotion - regular) ? promotion : regular;
}

bool member_expired(const MemberRecord& member, const common::DateTime& now) {
    return membership_expired(member.使用期限, member.截止日期, now);
}

bool membership_expired(const std::string& limited, const std::string& last_day, const common::DateTime& now) {
    // A membership not limited in time ([使用期限] other than "Y") never expires.
    if (limited != "Y") return false;
    // Whole days: the membership runs to the end of its last day.
    const common::DateTime end = common::parse_datetime(last_day).value_or(common::DateTime{});
    const common::DateTime last{end.year, end.month, end.day};
    const common::DateTime today{now.year, now.month, now.day};
    // Compares whole days only: on the last day, even late in the evening, the difference is 0 and
    // the membership still runs; from the next day it is below 0.
    return common::seconds_between(today, last) < 0;
}

bool on_member_box_key(SaleScreen& screen, platform::db::Database& db, int key, int modifier,
                       const std::function<bool(int key, int modifier)>& dispatch) {
    if (key == enter_key) {
        // Enter is consumed and returns true, so it never reaches `dispatch`.
        enter_member(screen, db);
        return true;
    }
    // Without a dispatcher every other key is let through (true).
    return dispatch ? dispatch(key, modifier) : true;
}

void enter_member(SaleScreen& screen, platform::db::Database& db) {
    reset_member_labels(screen);
    screen.会员编号.clear();
    screen.销售会员返现 = idle_cashback;
    // 会员名称 is kept as the search text for the picker; with an empty box the member stays cleared.
    if (screen.会员名称.empty()) return;

    const std::string reply =
        platform::ui::prompter().pick("智能对象输入", {platform::db::publish_connection(db), "会员", screen.会员名称});
    // The picker's reply fills both fields; when nothing is picked the number stays empty, and
    // attach_member then detaches.
    common::apply_picker_reply(reply, &screen.会员编号, &screen.会员名称);
    attach_member(screen, db);
}

void choose_member(SaleScreen& screen, platform::db::Database& db) {
    reset_member_labels(screen);
    screen.销售会员返现 = idle_cashback;
    // Both fields are cleared first, so a cancelled pick leaves no earlier member attached.
    screen.会员编号.clear();
    screen.会员名称.clear();

    common::apply_picker_reply(common::pick_object(db, "会员", "", ""), &screen.会员编号, &screen.会员名称);
    attach_member(screen, db);
}

void clear_member(SaleScreen& screen, platform::db::Database& db) { detach_member(screen); }

void apply_member_discount(SaleScreen& screen, platform::db::Database& db, const std::string& category, double rate) {
    ListModel& grid = screen.销售商品列表框1;
    const std::string goods = goods_table(db);
    for (int row = 0; row < grid.row_count(); ++row) {
        if (!category.empty() && category != line_category(db, goods, grid, row)) continue;
        const double discount = rated_discount(rate, to_number(grid.cell(row, "单价")));
        // A line never loses a better discount.
        if (!(discount < to_number(grid.cell(row, "折扣")) - platform::text::zero_tolerance)) continue;
        grid.set_cell(row, "折扣", money_text(discount));
        grid.set_cell(row, "金额", line_amount_text(grid, row));
        // 商品金额 ends up showing the amount of the last line that was repriced.
        screen.商品金额 = money_text(to_number(grid.cell(row, "金额")));
    }
    const double discount_sum =
        common::grid_sum_of_products(grid, grid.column_index("折扣"), grid.column_index("数量"));
    // The discount total is shown as a magnitude, because the discounts are stored as negative
    // values.
    screen.销售折扣金额 = "优惠折扣：" + money_text(discount_sum < 0 ? -discount_sum : discount_sum);
    screen.合计金额 = money_text(common::grid_column_sum(grid, grid.column_index("金额")));
}

} // namespace till
