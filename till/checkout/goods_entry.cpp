#include "till/checkout/goods_entry.h"

#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/documents/reminders.h"
#include "common/error_log.h"
#include "common/maker_commands.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/unit_price.h"

#include <algorithm>
#include <utility>

namespace till {

namespace {

using common::sql_eq;
using platform::db::Database;
using platform::text::money_text;
using platform::text::to_number;

GoodsPickList& goods_pick_list() {
    static GoodsPickList window;
    return window;
}

// "[商品编号]=<code> or [条形码]=<code>": a code is a goods number or a barcode.
std::string number_or_barcode(Database& db, const std::string& code) {
    return sql_eq(db, "商品编号", code) + " or " + sql_eq(db, "条形码", code);
}

void raise_low_stock_reminder(Database& db, const std::string& code, double stock) {
    const common::DateTime now = common::now_local();
    common::ReminderRecord reminder;
    reminder.title = "库存警戒：" + code;
    reminder.importance = "重要";
    reminder.initiator = common::read_current_user();
    reminder.start_date = common::date_text(now);
    reminder.reminder_date = common::date_text(now);
    reminder.reminder_time = common::datetime_text(now);
    reminder.way = "0";
    // Stock quantities keep five decimals.
    reminder.description =
        "商品库存已经到达最低库限,请即时补货：" + code + " = " + platform::text::stored_number(stock, 5);
    reminder.source = "创建";
    common::create_reminder(db, reminder);
}

// The first stock row of the warehouse that the code, the chosen barcode and
// spec and the batch select, joined with its goods row, and what the line's
// rate is made of.
std::string line_statement(Database& db, const std::string& goods_table, const SaleScreen& screen,
                           const std::string& code, const std::string& barcode, const std::string& spec,
                           const std::string& batch) {
    const std::string t = common::sql_table(goods_table);
    std::string statement = "select " + t + ".[商品编号]," + t +
                            ".[商品名称],shop_num_hp.[规格] as [包装规格],shop_num_hp.[规格编号],shop_num_hp.[单位],"
                            "shop_num_hp.[条形码],shop_num_hp.[产品批号],shop_num_hp.[生产日期],shop_num_hp.[有效期至],"
                            "'  ' as [备注]" +
                            line_rate_columns(db, screen, goods_table, "shop_num_hp.[规格]", "shop_num_hp.[规格编号]") +
                            " from " + t + ",shop_num_hp where " + t +
                            ".[商品编号]=shop_num_hp.[商品编号] and shop_num_hp.[分仓]=" + db.literal(screen.分仓) +
                            " and shop_num_hp.[产品批号]=" + db.literal(batch);
    if (allow_negative_stock() == 0) statement += " and shop_num_hp.[数量]>0";
    if (!spec.empty()) statement += " and shop_num_hp.[规格]=" + db.literal(spec);
    statement += " and (shop_num_hp.[商品编号]=" + db.literal(code);
    if (!barcode.empty()) statement += " and shop_num_hp.[条形码]=" + db.literal(barcode);
    else statement += " or shop_num_hp.[条形码]=" + db.literal(code);
    statement += ")";
    // The first row by [ID], as the posting takes the goods from it.
    return statement + " order by shop_num_hp.[ID]";
}

std::string quantity_text(double value) { return platform::text::stored_number(value, 5); }

// The stock row a line takes its goods from when the sale is posted: the
// first row by [ID] of the warehouse with the line's goods, spec, barcode
// and batch.
std::string line_row_condition(Database& db, const SaleScreen& screen, const std::string& item, const std::string& spec,
                               const std::string& barcode, const std::string& batch) {
    return sql_eq(db, "分仓", screen.分仓) + " and " + sql_eq(db, "商品编号", item) + " and " +
           sql_eq(db, "规格", spec) + " and " + sql_eq(db, "条形码", barcode) + " and " + sql_eq(db, "产品批号", batch);
}

// What the stock row of (item, spec, barcode, batch) has left after the
// sale's lines of that row, line `skip` left out; nullopt when the
// warehouse has no such row.
std::optional<double> stock_row_left(Database& db, const SaleScreen& screen, const std::string& item,
                                     const std::string& spec, const std::string& barcode, const std::string& batch,
                                     int skip) {
    platform::db::RecordSet records =
        db.query("select [数量] from shop_num_hp where " + line_row_condition(db, screen, item, spec, barcode, batch) +
                 " order by [ID]");
    if (!records.is_open() || !records.first()) return std::nullopt;
    double left = records.number(1);
    records.close();
    const platform::ui::ListModel& grid = screen.销售商品列表框1;
    for (int row = 0; row < grid.row_count(); ++row) {
        if (row == skip) continue;
        if (grid.cell(row, "商品编号") == item && grid.cell(row, "包装规格") == spec &&
            grid.cell(row, "条形码") == barcode && grid.cell(row, "产品批号") == batch)
            left -= to_number(grid.cell(row, "数量"));
    }
    return left;
}

std::string row_shortage_message(const SaleScreen& screen, const std::string& code, double left, double quantity) {
    return stock_row_shortage_message(screen.分仓, code, left, quantity);
}

bool goods_known(Database& db, const std::string& code) {
    return common::db_exists(db, common::object_table_name(db, "商品"), number_or_barcode(db, code)) ||
           common::db_exists(db, "shop_num_hp", number_or_barcode(db, code));
}

void add_line(SaleScreen& screen, Database& db, const std::string& goods_table, const platform::db::RecordSet& record) {
    platform::ui::ListModel& grid = screen.销售商品列表框1;
    const int row = grid.add_row();
    // The record has no 数量, 单价, 折扣 or 金额: those cells start empty.
    for (int column = 1; column < grid.column_count(); ++column)
        grid.set_cell(row, column, record.text(grid.column_title(column)));

    // The price of the package the scanned stock row holds (its spec, as the
    // sales windows ask): a case and a single unit may share one goods
    // number, each with its own price.
    UnitPriceQuery price_of;
    if (const std::string spec = grid.cell(row, "包装规格"); !spec.empty()) price_of.package_spec = spec;
    // With every digit the price columns hold: a 9.999 price stays 9.999.
    grid.set_cell(row, "单价",
                  platform::text::shown_text(lookup_unit_price(db, grid.cell(row, "商品编号"), price_of), 2,
                                             common::price_decimals));
    grid.set_cell(row, "数量", screen.商品数量);
    if (const std::optional<LineRateSource> rate = line_rate_source(record)) apply_line_rate(screen, row, *rate);
    else apply_line_rate(db, screen, goods_table, row);

    const double quantity = to_number(grid.cell(row, "数量"));
    grid.set_cell(
        row, "金额",
        money_text(to_number(grid.cell(row, "单价")) * quantity + to_number(grid.cell(row, "折扣")) * quantity));
    screen.商品金额 = grid.cell(row, "金额");
    recompute_sale_totals(screen);
    send_to_customer_display(money_text(to_number(grid.cell(row, "单价"))) + ";" + screen.合计金额 + ";" +
                             screen.payment.tendered_amount + ";" + screen.payment.change_amount);
    grid.set_current_row(row);
}

void ready_for_next_goods(SaleScreen& screen) {
    screen.商品数量 = "1";
    screen.商品编码.clear();
    screen.focus = "商品编码";
}

} // namespace

void set_goods_pick_list(GoodsPickList window) { goods_pick_list() = std::move(window); }

std::string pick_goods_from_list(const std::string& code) {
    // A copy: the window may install another while it runs.
    if (const GoodsPickList window = goods_pick_list()) return window(code);
    return {};
}

void read_stock_row_batch(Database& db, long long row_id, std::string* batch_number, common::DateTime* production_date,
                          common::DateTime* expiry_date) {
    platform::db::RecordSet records = db.query("select * from shop_num_hp where [ID]=" + std::to_string(row_id));
    records.first();
    if (batch_number) {
        const std::string batch = records.text("产品批号");
        if (!platform::text::trim(batch).empty()) *batch_number = batch;
    }
    const std::pair<const char*, common::DateTime*> dates[] = {{"生产日期", production_date},
                                                               {"有效期至", expiry_date}};
    for (const auto& [field, output] : dates) {
        if (!output) continue;
        const std::string text = platform::text::trim(records.text(field));
        if (text.empty()) continue;
        if (const std::optional<common::DateTime> value = common::parse_datetime(text)) *output = *value;
    }
    records.close();
}

namespace {

// A scan that arrived while a picker of this entry was open was kept by the
// picker; it waits in the goods box for its own Enter.
void keep_scan_for_goods_box(SaleScreen& screen) {
    const std::string kept = platform::ui::take_typed_ahead();
    if (!kept.empty()) screen.商品编码 = kept;
}

} // namespace

void enter_goods(SaleScreen& screen, Database& db) {
    if (screen.商品编码.empty()) return;
    platform::ui::take_typed_ahead();   // nothing left over from elsewhere
    // A quantity that is no quantity sells nothing: the code stays in its
    // box and the quantity box waits to be put right.
    if (!check_quantity(screen.商品数量)) {
        screen.focus = "商品数量";
        return;
    }
    // A scan or a paste can bring a byte that no code holds (a NUL breaks
    // the database driver): refused before any picker or statement sees it.
    if (const std::string why = common::unholdable_characters("商品编码", screen.商品编码); !why.empty()) {
        common::show_message(why, common::message_warning);
        ready_for_next_goods(screen);
        return;
    }

    const std::string typed = screen.商品编码;
    const std::string goods_table = common::object_table_name(db, "商品");
    const std::string handle = platform::db::publish_connection(db);
    platform::ui::Prompter& prompts = platform::ui::prompter();

    common::apply_picker_reply(prompts.pick("智能输入", {handle, typed, ""}), &screen.商品编码);

    // Unrounded: a decimal stock sold exactly is no shortage.
    const double stock =
        common::db_sum_as(db, "shop_num_hp", "数量", "总数量",
                          sql_eq(db, "分仓", screen.分仓) + " and (" + number_or_barcode(db, screen.商品编码) + ")");
    const double quantity = to_number(screen.商品数量);

    // Without the server nothing about the goods can be known: the cashier
    // is told so, and the code waits in its box for Enter once it is back.
    if (db.link_lost()) {
        common::show_message(common::connection_lost_message, common::message_warning);
        screen.商品编码 = typed;
        screen.focus = "商品编码";
        return;
    }

    // Nothing is sold and the cashier hears why, once; the boxes are ready
    // for the next goods.
    const auto refuse = [&](const std::string& why) {
        common::show_message(why, common::message_warning);
        ready_for_next_goods(screen);
        keep_scan_for_goods_box(screen);
    };

    if (platform::text::below_zero(stock - quantity)) {
        const std::string asked = screen.商品编码;
        screen.商品编码 = pick_goods_from_list(screen.商品编码);
        // Nothing chosen: there is no goods to warn about or to sell.
        if (screen.商品编码.empty()) {
            refuse(unsellable_message(db, screen, asked, stock, quantity));
            return;
        }
    }

    const std::string code = screen.商品编码;

    const double minimum =
        to_number(common::db_read_field_where(db, goods_table, "最低库限", number_or_barcode(db, code)));
    if (platform::text::at_most_zero(stock - quantity - minimum)) raise_low_stock_reminder(db, code, stock);

    std::string barcode, spec, batch;
    const long long row_id = common::split_picker_reply(
        prompts.pick("分仓详细商品选择", {handle, screen.分仓, code, typed}), &barcode, &spec);
    // No row picked: no row to read a batch from.
    if (row_id > 0) read_stock_row_batch(db, row_id, &batch);

    platform::db::RecordSet records = db.query(line_statement(db, goods_table, screen, code, barcode, spec, batch));
    if (!records.first()) {
        records.close();
        // The picker offered the warehouse's rows of the goods and the
        // cashier closed it without taking one: nothing is sold, and the
        // stock is no reason for it.
        if (row_id <= 0 &&
            common::db_exists(db, "shop_num_hp",
                              sql_eq(db, "分仓", screen.分仓) + " and (" + number_or_barcode(db, code) + ")")) {
            ready_for_next_goods(screen);
            keep_scan_for_goods_box(screen);
            return;
        }
        refuse(goods_known(db, code) ? "商品[" + code + "]在分仓[" + screen.分仓 + "]没有可销售的库存！"
                                     : "商品[" + code + "]不存在，不能销售！");
        return;
    }
    if (allow_negative_stock() == 0) {
        const double left = stock_row_left(db, screen, records.text("商品编号"), records.text("包装规格"),
                                           records.text("条形码"), records.text("产品批号"), -1)
                                .value_or(0);
        if (platform::text::below_zero(left - quantity)) {
            records.close();
            refuse(row_shortage_message(screen, code, left, quantity));
            return;
        }
    }
    add_line(screen, db, goods_table, records);
    records.close();
    ready_for_next_goods(screen);
    keep_scan_for_goods_box(screen);
}

std::string stock_row_shortage_message(const std::string& warehouse, const std::string& code, double left,
                                       double quantity) {
    return "商品[" + code + "]在分仓[" + warehouse + "]的库存只有" + quantity_text(std::max(left, 0.0)) + "，不能销售" +
           quantity_text(quantity) + "！";
}

std::string unsellable_message(Database& db, const SaleScreen& screen, const std::string& code, double stock,
                               double quantity) {
    if (!goods_known(db, code)) return "商品[" + code + "]不存在，不能销售！";
    if (platform::text::at_most_zero(stock)) return "商品[" + code + "]在分仓[" + screen.分仓 + "]没有可销售的库存！";
    return row_shortage_message(screen, code, stock, quantity);
}

std::optional<std::string> refuse_above_stock_row(const SaleScreen& screen, Database& db, int row, double quantity) {
    if (allow_negative_stock() != 0) return std::nullopt;
    const platform::ui::ListModel& grid = screen.销售商品列表框1;
    if (row < 0 || row >= grid.row_count()) return std::nullopt;
    // A line without a stock row (a held sale whose row is gone) is left to
    // the posting.
    const std::optional<double> left =
        stock_row_left(db, screen, grid.cell(row, "商品编号"), grid.cell(row, "包装规格"), grid.cell(row, "条形码"),
                       grid.cell(row, "产品批号"), row);
    if (!left || !platform::text::below_zero(*left - quantity)) return std::nullopt;
    return row_shortage_message(screen, grid.cell(row, "商品编号"), *left, quantity);
}

} // namespace till
