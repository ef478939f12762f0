#include "common/documents/delivery.h"

#include "common/data_access.h"
#include "common/documents/order_links.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/documents/writing.h"
#include "common/numbering.h"
#include "common/posting_failure.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace common {

using namespace writing;

const std::vector<HeaderColumn<SalesDeliveryHeader>>& sales_delivery_header_columns() {
    using H = SalesDeliveryHeader;
    static const std::vector<HeaderColumn<H>> columns = {
        // The hidden customer box has no caption of its own.
        text_column("客户编号框", "客户编号", "客户编号框", &H::客户编号),
        text_column("客户名称框", "客户名称", "客户名称", &H::客户名称),
        text_column("送货地址框", "送货地址", "送货地址", &H::送货地址),
        text_column("联系人框", "联系人", "联系人", &H::联系人),
        text_column("电话框", "电话", "电话", &H::电话),
        text_column("发票框", "发票号码", "发票号码", &H::发票号码),
        text_column("销售订货单编号", "销售订货单编号", "订货单号", &H::销售订货单编号),
        text_column("业务员框", "业务员", "业务员", &H::业务员),
        text_column("营业员框", "营业员", "营业员", &H::营业员),
        date_column("订货日期框", "订货日期", "订货日期", &H::订货日期),
        date_column("送货日期框", "送货日期", "送货日期", &H::送货日期),
        // The window works these out itself: the user's group and the lines' sum.
        text_column("销售组", "组码", "销售组", &H::组码, false),
        money_column("送货总额", "送货总额", "送货总额", &H::送货总额, false),
    };
    return columns;
}

namespace {

using platform::ui::ListModel;

// The ledger rows of a stock-out's lines, taken out before they are written.
using LedgerRows = std::vector<LedgerRow>;

// The barcode a stock-out line goes out under: its own, else that of the
// first stock row of its warehouse, item, package spec and batch.
std::string line_barcode(Database& db, const ListModel& grid, int row, const std::string& warehouse) {
    const std::string own = grid.cell(row, "条形码");
    if (!own.empty()) return own;
    return db_read_field_where(db, "shop_num_hp", "条形码",
                               sql_eq(db, "分仓", warehouse) + " and " +
                                   sql_eq(db, "商品编号", grid.cell(row, "商品编号")) + " and " +
                                   sql_eq(db, "规格", grid.cell(row, "包装规格")) + " and " +
                                   sql_eq(db, "产品批号", grid.cell(row, "产品批号")));
}

StockKey line_stock_key(const ListModel& grid, int row, const std::string& warehouse, const std::string& barcode) {
    return StockKey{grid.cell(row, "商品编号"),
                    warehouse,
                    grid.cell(row, "包装规格"),
                    barcode,
                    {{"产品批号", grid.cell(row, "产品批号")}}};
}

// The first row, in the order of the lines, that the lines together would
// take below zero, read from the rows `held` locked.
std::optional<StockShortfall> shortfall_of(Database& db, const std::vector<StockKey>& keys, const ListModel& sale_grid,
                                           const HeldStock& held) {
    struct Taken {
        StockShortfall shortfall;
        int first_line = 0;
    };
    // By the row's [ID]; a key without a row by its condition.
    std::map<std::string, Taken> taken;
    for (int row = 0; row < sale_grid.row_count(); ++row) {
        const std::string condition = stock_key_condition(db, keys[static_cast<std::size_t>(row)]);
        const auto locked = held.rows.find(condition);
        const bool has_row = locked != held.rows.end() && locked->second.row_id != 0;
        const std::string name = has_row ? "#" + std::to_string(locked->second.row_id) : condition;
        auto [at, added] = taken.try_emplace(name);
        if (added) {
            at->second.shortfall.item_number = sale_grid.cell(row, "商品编号");
            at->second.shortfall.on_hand = has_row ? locked->second.row_quantity : 0;
            at->second.first_line = row;
        }
        at->second.shortfall.wanted += platform::text::to_number(sale_grid.cell(row, "数量"));
    }
    const Taken* first = nullptr;
    for (const auto& [name, row] : taken)
        if (platform::text::below_zero(row.shortfall.on_hand - row.shortfall.wanted) &&
            (!first || row.first_line < first->first_line))
            first = &row;
    if (!first) return std::nullopt;
    return first->shortfall;
}

// Takes the lines out of stock through the one stock mover: their rows are
// locked together (by [ID], in [ID] order), each once; lines of the same row
// go on from the balance the last one left; the rows' own columns (spec
// number, dates) stay as they are. The ledger rows wait for the stock-out's
// number.
bool move_lines_out(Database& db, const StockOutRecord& stock_out, const ListModel& sale_grid, LedgerRows& ledger,
                    const std::vector<StockKey>& further, HeldStock& held) {
    ledger.clear();
    std::vector<StockKey> keys;
    for (int row = 0; row < sale_grid.row_count(); ++row)
        keys.push_back(
            line_stock_key(sale_grid, row, stock_out.分仓, stock_out.line_barcodes[static_cast<std::size_t>(row)]));
    held.hold_row_writes = true;
    // The further keys' rows are locked in the same statement as the lines':
    // one statement, in [ID] order, for every row the posting holds.
    std::vector<StockKey> locked = keys;
    locked.insert(locked.end(), further.begin(), further.end());
    if (!lock_stock_rows(db, locked, held)) {
        report_posting_failure(db, "无法锁定库存：" + stock_out.分仓);
        return false;
    }
    const bool refuse_negative = static_cast<bool>(stock_out.shortage_message);
    if (refuse_negative)
        if (const std::optional<StockShortfall> shortfall = shortfall_of(db, keys, sale_grid, held))
            return refuse_posting(stock_out.shortage_message(*shortfall));
    for (int row = 0; row < sale_grid.row_count(); ++row) {
        StockMove move;
        move.refuse_negative = refuse_negative;
        move.key = keys[static_cast<std::size_t>(row)];
        move.quantity = platform::text::to_number(sale_grid.cell(row, "数量"));
        move.in = false;
        move.date = stock_out.出库日期;
        move.summary = stock_out.出库类型 + stock_out.出库对象;
        move.item_name = sale_grid.cell(row, "商品名称");
        move.item_unit = sale_grid.cell(row, "单位");
        // The batch's spec number and dates are facts of the batch, shared
        // by every sale of it: a sale leaves them as they are, and a date
        // edited on the line stays on the line.
        LedgerRow& ledger_row = ledger.emplace_back();
        const StockMoveResult moved = move_stock(db, move, &held, nullptr, &ledger_row);
        // The rows were checked above: a row short now is no row the lock held.
        if (moved == StockMoveResult::not_locked || moved == StockMoveResult::short_of_stock)
            report_posting_failure(db, "无法锁定库存：" + move.key.item_number);
        if (moved != StockMoveResult::moved) return false;
    }
    return true;
}

// The moved rows, then their ledger rows together. On PostgreSQL the rows'
// last update is a step of the ledger's first insert, one statement: the
// rows, locked by then, are held one round trip less.
bool write_rows_and_ledger(Database& db, HeldStock& held, InsertBatch& ledger) {
    if (db.engine() != platform::db::Engine::PostgreSQL) return write_held_stock_rows(db, held) && ledger.write(db);
    const std::vector<std::string> updates = take_held_stock_row_updates(db, held);
    const std::vector<std::string> inserts = ledger.take_statements();
    for (std::size_t n = 0; n + 1 < updates.size(); ++n)
        if (!db_update_statement(db, "shop_num_hp", updates[n] + ";")) return false;
    std::size_t next_insert = 0;
    if (!updates.empty()) {
        const std::string last =
            inserts.empty() ? updates.back() + ";" : "with moved as (" + updates.back() + ") " + inserts.front() + ";";
        if (!db_update_statement(db, "shop_num_hp", last)) return false;
        next_insert = inserts.empty() ? 0 : 1;
    }
    for (std::size_t n = next_insert; n < inserts.size(); ++n)
        if (!db_update_statement(db, "jcb_shop_hp", inserts[n] + ";")) return false;
    return true;
}

} // namespace

bool save_sales_delivery(Database& db, SalesDeliveryRecord& delivery, const ListModel& sale_grid, PostingMode mode,
                         bool existing) {
    const std::string status = mode == post_mode ? "已处理" : delivery.状态;
    const std::string header_status = mode == post_mode ? delivery.posted_status.value_or(status) : status;
    const std::string header_table = header_table_of_form(db, "销售送货");
    const std::string line_table = line_table_of_form(db, "销售送货");

    // A new delivery takes the group serial reserved with its number; an
    // update keeps the one the delivery was stored with.
    std::string group_serial;
    if (!existing) {
        if (!has_reserved_number(db, "销售送货", delivery.销售送货单编号)) return false;
        const std::optional<std::string> reserved =
            reserved_group_serial(db, "销售送货", delivery.reserved_group_serial);
        if (!reserved) return false;
        group_serial = *reserved;
    }

    // The columns both the insert and the update write; a new delivery has
    // its number in front.
    std::vector<std::pair<std::string, std::string>> columns =
        stored_header_values(sales_delivery_header_columns(), delivery);
    if (delivery.keep_stored_invoice)
        std::erase_if(columns, [](const std::pair<std::string, std::string>& c) { return c.first == "发票号码"; });
    columns.insert(columns.begin(), {"状态", header_status});
    columns.emplace_back("审核状态", "未审核");
    if (!delivery.操作员.empty()) columns.emplace_back("操作员", delivery.操作员);
    if (!existing) {
        columns.insert(columns.begin(), {"销售送货单编号", delivery.销售送货单编号});
        columns.emplace_back("分组流水号", group_serial);
        if (!db_insert(db, header_table, sql_values(db, header_table, columns))) return false;
    } else if (!update_document_header(db, header_table, sql_assign(db, header_table, columns),
                                       sql_eq(db, "销售送货单编号", delivery.销售送货单编号))) {
        return false;
    }

    // The order's back-link names this delivery; its total is what all its
    // deliveries sent.
    if (delivery.link_order &&
        !chain::link_order_delivery(db, delivery.销售订货单编号, delivery.销售送货单编号, status, delivery.送货总额))
        return false;

    // A new delivery has no lines to replace.
    return write_sale_lines(db, line_table, sale_grid, delivery.other_column, delivery.other_per_unit, "销售送货单编号",
                            delivery.销售送货单编号, existing);
}

bool save_stock_out(Database& db, StockOutRecord& stock_out, const ListModel& sale_grid, PostingMode mode,
                    bool existing) {
    const std::string status = mode == post_mode ? "已出库" : stock_out.状态;
    const std::string header_table = header_table_of_form(db, "商品出库");
    const std::string line_table = line_table_of_form(db, "商品出库");
    const std::string date = sql_date_text(stock_out.出库日期);

    if (!existing) {
        if (!has_reserved_number(db, "商品出库", stock_out.出库单编号)) return false;
    }

    // The columns both the insert and the update write; a new stock-out has
    // its number in front.
    std::vector<std::pair<std::string, std::string>> columns = {{"状态", status},
                                                                {"分仓", stock_out.分仓},
                                                                {"出库日期", date},
                                                                {"仓管员", stock_out.仓管员},
                                                                {"出库类型", stock_out.出库类型},
                                                                {"出库对象", stock_out.出库对象},
                                                                {"凭证单号", stock_out.凭证单号},
                                                                {"凭证类型", stock_out.凭证类型}};
    if (stock_out.经办人) columns.emplace_back("经办人", *stock_out.经办人);
    if (stock_out.操作员) columns.emplace_back("操作员", *stock_out.操作员);
    if (!existing) {
        columns.insert(columns.begin(), {"出库单编号", stock_out.出库单编号});
        if (!db_insert(db, header_table, sql_values(db, header_table, columns))) return false;
    } else if (!update_document_header(db, header_table, sql_assign(db, header_table, columns),
                                       sql_eq(db, "出库单编号", stock_out.出库单编号))) {
        return false;
    }

    if (stock_out.link_order &&
        !chain::link_order_stock_out(db, stock_out.销售订货单编号, stock_out.凭证单号, stock_out.出库单编号, status))
        return false;

    // A new stock-out has no lines to replace.
    if (existing && !delete_rows(db, line_table, sql_eq(db, "出库单编号", stock_out.出库单编号))) return false;
    if (stock_out.line_barcodes.empty())
        for (int row = 0; row < sale_grid.row_count(); ++row)
            stock_out.line_barcodes.push_back(line_barcode(db, sale_grid, row, stock_out.分仓));
    const bool with_warehouse = sale_grid.column_index("分仓") >= 0;
    const bool with_weight = sale_grid.column_index("总重量") >= 0;
    InsertBatch lines(line_table);
    for (int row = 0; row < sale_grid.row_count(); ++row) {
        const auto text = [&](const char* title) { return sale_grid.cell(row, title); };
        std::vector<std::pair<std::string, std::string>> columns = {
            {"商品编号", text("商品编号")},
            {"商品名称", text("商品名称")},
            {"数量", quantity_cell(sale_grid, row, "数量")},
            {"单位", text("单位")},
            {"包装规格", text("包装规格")},
            {"规格编号", text("规格编号")},
            {"备注", text("备注")},
            {"条形码", stock_out.line_barcodes[static_cast<std::size_t>(row)]},
            {"出库单编号", stock_out.出库单编号},
            {"产品批号", text("产品批号")},
            {"生产日期", stored_date(text("生产日期"))},
            {"有效期至", stored_date(text("有效期至"))}};
        if (with_warehouse) columns.emplace_back("分仓", text("分仓"));
        if (with_weight) columns.emplace_back("总重量", quantity_cell(sale_grid, row, "总重量"));
        lines.add(db, columns);
    }
    return lines.write(db);
}

bool take_sale_stock_out(Database& db, const StockOutRecord& stock_out, const ListModel& sale_grid,
                         const FurtherStock* further) {
    LedgerRows rows;
    HeldStock held;
    if (!move_lines_out(db, stock_out, sale_grid, rows, further ? further->keys : std::vector<StockKey>{}, held))
        return false;
    InsertBatch ledger("jcb_shop_hp");
    for (const LedgerRow& row : rows) add_ledger_row(db, ledger, row, stock_out.出库单编号);
    if (further && further->moves && !further->moves(held, ledger)) return false;
    return write_rows_and_ledger(db, held, ledger);
}

} // namespace common
