#include "till/checkout/sale_screen.h"

#include "common/connection.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/numbering.h"
#include "common/session.h"
#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/text/text.h"
#include "till/checkout/till_settings.h"

#include <initializer_list>

namespace till {

namespace {

using platform::ui::Alignment;
using platform::ui::ListColumn;
using platform::ui::ListModel;

struct Column {
    const char* title;
    bool numeric = false;
    bool hidden = false;
};

// Column 0 is the grid loader's row-number column, hidden.
void set_columns(ListModel& list, std::initializer_list<Column> columns) {
    list.clear();
    list.add_column(ListColumn{"*", Alignment::Left, 0, 0});
    for (const Column& column : columns)
        list.add_column(ListColumn{column.title, column.numeric ? Alignment::Right : Alignment::Left,
                                   column.hidden ? 0 : 100, column.numeric ? platform::ui::numeric_kind : 0});
}

std::string sysset(const std::string& key, const std::string& default_value) {
    return platform::files::ini_read(sysset_path(), "possale", key, default_value);
}

// A text that starts with a number, as the text-to-number rule reads one.
bool starts_with_number(const std::string& text) {
    const std::string trimmed = platform::text::trim(text);
    std::size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) ++i;
    if (i < trimmed.size() && trimmed[i] == '.') ++i;
    return i < trimmed.size() && trimmed[i] >= '0' && trimmed[i] <= '9';
}

// The window colour: a Windows RGB value. A text that is no number, or a
// value that is no colour, would paint the window in whatever it happened to
// convert to; the till keeps its grey then.
int window_colour(const std::string& text) {
    if (!starts_with_number(text)) return default_inface_colour;
    const long long value = platform::text::to_integer(text);
    if (value < 0 || value > 0xFFFFFF) return default_inface_colour;
    return static_cast<int>(value);
}

std::string system_info_item(platform::db::Database& db, const std::string& item) {
    return common::db_read_field_eq(db, "system_info", "项目值", "项目", item);
}

} // namespace

SaleScreen::SaleScreen() : 销售日期框1(common::now_local()) {
    set_columns(销售商品列表框1, {{"条形码"},
                                  {"商品名称"},
                                  {"产品批号"},
                                  {"包装规格"},
                                  {"数量", true},
                                  {"单位"},
                                  {"单价", true},
                                  {"折扣", true},
                                  {"金额", true},
                                  {"规格编号", false, true},
                                  {"商品编号", false, true},
                                  {"备注"},
                                  {"生产日期", false, true},
                                  {"有效期至", false, true}});
    set_columns(销售商品列表框2, {{"条形码"}, {"商品名称"}, {"产品批号"}, {"包装规格"}, {"数量", true}});
    set_columns(赠品列表框1,
                {{"商品编号"}, {"商品名称"}, {"包装规格"}, {"规格编号"}, {"分仓"}, {"数量", true}, {"条形码"}});
    set_columns(
        赠品领取列表框1,
        {{"商品编号"}, {"商品名称"}, {"条形码"}, {"备注"}, {"分仓"}, {"数量", true}, {"包装规格"}, {"规格编号"}});
    set_columns(应收框, {{"应收款项"}, {"应收金额", true}, {"摘要"}, {"结转状态"}});
    // 会员编号 names the card a 储值卡 receipt was taken from, so that a
    // return can pay it back to that card.
    set_columns(实收框, {{"收款日期"}, {"收款金额", true}, {"收付方式"}, {"摘要"}, {"结转状态"}, {"会员编号"}});
    set_columns(应付框, {{"应付款项"}, {"应付金额", true}, {"摘要"}, {"结转状态"}});
    set_columns(实付框, {{"付款日期"}, {"付款金额", true}, {"收付方式"}, {"摘要"}, {"结转状态"}});
    reset_member_labels(*this);
}

bool member_attached(const SaleScreen& screen) { return screen.member_selected != 0 && !screen.会员编号.empty(); }

void reset_member_labels(SaleScreen& screen) {
    screen.前台会员标签1 = "会员编号：";
    screen.前台会员标签2 = "会员名称：";
    screen.前台会员标签3 = "会员级别：";
    screen.前台会员标签4 = "会员积分：";
    screen.前台会员标签5 = "会员折扣：";
    screen.前台会员标签6 = "帐户余额：";
}

void start_new_sale(SaleScreen& screen, platform::db::Database& db) {
    screen.member_panel_visible = false;
    // A till left open past midnight dates its next sale to the new day.
    screen.销售日期框1 = common::now_local();
    screen.销售日期 = common::date_text(screen.销售日期框1);
    screen.操作员 = common::read_current_user();

    for (ListModel* list :
         {&screen.销售商品列表框1, &screen.赠品列表框1, &screen.应收框, &screen.应付框, &screen.实收框, &screen.实付框})
        list->clear_rows();

    PaymentState& payment = screen.payment;
    screen.editing_existing_sale = 0;
    screen.held_sale_stamp.clear();
    screen.kept_numbers.forget();
    payment.print_receipt = 0;
    payment.payment_confirmed = 0;
    payment.tender.reset();
    screen.member_selected = 0;

    screen.合计数量 = "0.00";
    screen.商品数量 = "1";

    // The voucher and card parts stay: the payment window writes both at
    // every OK.
    for (std::string* text : {&payment.receivable_total, &payment.received_total, &payment.payable_total,
                              &payment.paid_total, &payment.payment_method, &payment.sale_remark,
                              &payment.tendered_amount, &payment.change_amount, &payment.rounding_amount})
        text->clear();

    screen.商品编码.clear();
    screen.会员编号.clear();
    screen.会员名称.clear();

    screen.合计金额 = "0.00";
    screen.商品金额 = "0.00";
    screen.销售折扣金额 = "优惠折扣：0.00";
    screen.销售会员返现 = idle_cashback;

    if (screen.clear_guide_after_sale != 0) screen.业务员.clear();
    if (screen.clear_clerk_after_sale != 0) screen.营业员.clear();

    reset_member_labels(screen);

    // A preview only: the posting draws the number again when it stores it.
    screen.单据编号 = common::next_document_number(db, "客户结帐", false);
    screen.focus = "商品编码";
}

void preview_next_sale_number(SaleScreen& screen, platform::db::Database& db) {
    if (screen.editing_existing_sale != 0) return;
    const std::string next = common::next_document_number(db, "客户结帐", false);
    // Without an answer the number shown stays; the posting draws its own.
    if (!next.empty()) screen.单据编号 = next;
}

void load_startup_settings(SaleScreen& screen, platform::db::Database& db) {
    const std::string memselinfo =
        platform::files::ini_read(platform::files::program_path("systeminfo.ini"), "possaleinfo", "memselinfo", "0");
    screen.ask_member_account = !platform::text::is_zero(platform::text::to_number(memselinfo));

    screen.inface = window_colour(sysset("inface", "6316128"));

    std::string title, caption2, store_name;
    common::read_system_info({.title = &title, .caption2 = &caption2});
    common::read_current_user({.store_name = &store_name});
    screen.超市名称标签1 = store_name;
    screen.caption = title + " - " + caption2;
    if (screen.超市名称标签1.empty()) {
        screen.超市名称标签1 = system_info_item(db, "企业名称");
        screen.caption = system_info_item(db, "软件名称") + "-" + system_info_item(db, "版本号");
    }

    screen.till_number = sysset("comuputer", "1");
    screen.operator_number =
        common::db_read_field_eq(db, "system_password", "编号", "登陆名", common::read_current_user());

    screen.clear_guide_after_sale = sysset_int("possale", "cleardaogou", "0");
    screen.clear_clerk_after_sale = sysset_int("possale", "clearyinye", "0");

    load_receipt_settings(db);

    // At start-up a database that cannot be read is a failed connection.
    if (!common::check_operator_session(db, common::read_current_user())) common::connection_failed();

    screen.分仓 = default_warehouse(db);
    screen.客户编号 = "LL000000";
    screen.客户名称 = "零售普通客户";
    screen.focus = "商品编码";
}

std::string default_warehouse(platform::db::Database& db) {
    const std::string configured = sysset("posstorer", "");
    if (!configured.empty()) return configured;
    return common::db_read_field_where(db, "setup_sz", "项目", common::sql_eq(db, "类型", "商品分仓"));
}

std::string clock_text() { return common::time_text(common::now_local()); }

} // namespace till
