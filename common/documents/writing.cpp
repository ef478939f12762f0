/*
 * Helpers shared by the document writers. They turn grid text into stored numbers and dates,
 * delete and update rows with the failure shown to the user, refuse a new document that lacks its
 * reserved number or group serial, and write a sale grid as line rows. The checking helpers report
 * a failure before returning false, so a writer only has to stop and its caller to roll back.
 */
#include "common/documents/writing.h"

#include "common/data_access.h"
#include "common/datetime.h"
#include "common/documents/hidden_cells.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/posting_failure.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

namespace common {

using platform::text::stored_number;
using platform::ui::ListModel;

namespace writing {

// Text that does not parse as a date is stored as an empty string.
std::string stored_date(const std::string& text) {
    const std::optional<DateTime> date = parse_datetime(text);
    return date ? sql_date_text(*date) : std::string();
}

// Money is stored at 2 decimals, prices at 3 and quantities at 5, the same split the line writers
// use.
std::string money_cell(const ListModel& grid, int row, const std::string& title) {
    return stored_number(platform::text::to_number(grid.cell(row, title)), 2);
}

std::string price_cell(const ListModel& grid, int row, const std::string& title) {
    return stored_number(platform::text::to_number(grid.cell(row, title)), 3);
}

std::string quantity_cell(const ListModel& grid, int row, const std::string& title) {
    return stored_number(platform::text::to_number(grid.cell(row, title)), 5);
}

// A per-unit amount is multiplied by the row's 数量: 0.5 on 12 units gives 6. A whole-line amount is
// stored as read.
std::string line_other_amount(const ListModel& grid, int row, const std::string& column, bool per_unit) {
    const double amount = platform::text::to_number(grid.cell(row, column));
    return stored_number(per_unit ? amount * platform::text::to_number(grid.cell(row, "数量")) : amount, 2);
}

bool delete_rows(Database& db, const std::string& table, const std::string& where_clause) {
    if (db_delete(db, table, where_clause)) return true;
    // db_delete has logged it; the cashier must learn that nothing was stored.
    show_storage_failure(db);
    return false;
}

bool update_document_header(Database& db, const std::string& table, const std::string& assignments,
                            const std::string& where_clause) {
    // When db_update itself fails, false is returned with no further message from here.
    if (!db_update(db, table, assignments, where_clause)) return false;
    // Every engine counts the rows the update met, those that already held
    // the values included (the database component asks MariaDB for that).
    const long long met = db.affected_rows();
    // A count of 0 means the stored header is gone; 2 or more means the condition met several
    // rows. Both are logged with the count and the condition and shown as document_gone_message.
    if (met == 1) return true;
    log_error("对数据表" + table + "改记录时" + std::to_string(met) + "条记录符合条件：" + where_clause);
    show_message(document_gone_message, message_error, true);
    return false;
}

bool has_reserved_number(Database& db, const std::string& form_name, const std::string& number) {
    // Only emptiness is checked; the number itself is not looked up.
    if (!number.empty()) return true;
    report_posting_failure(db, "新" + form_name + "单据没有预留的单据编号");
    return false;
}

std::optional<std::string> reserved_group_serial(Database& db, const std::string& form_name,
                                                 const std::optional<std::string>& serial) {
    // Any serial that is present passes, an empty string included.
    if (serial) return serial;
    report_posting_failure(db, "新" + form_name + "单据没有预留的分组流水号");
    return std::nullopt;
}

bool log_operation(Database& db, const std::string& business_object, const std::string& business_item,
                   const std::string& content) {
    // A failed insert has been reported by the insert itself.
    return write_operation_log(db, business_object, business_item, content);
}

bool write_sale_lines(Database& db, const std::string& line_table, const platform::ui::ListModel& sale_grid,
                      const std::string& other_column, bool other_per_unit, const std::string& number_column,
                      const std::string& number, bool replace) {
    // replace is true for an update, whose stored lines are deleted before the grid's rows go in.
    const std::string key_condition = sql_eq(db, number_column, number);
    // Read before the stored lines go: what their hidden columns hold.
    const KeptHiddenCells kept(db, sale_grid, line_table, replace ? key_condition : std::string());
    if (replace && !delete_rows(db, line_table, key_condition)) return false;

    // Weight and price per kg are checked apart, so a grid with only one of them still writes that
    // one.
    const bool with_weight = sale_grid.column_index("总重量") >= 0;
    const bool with_kg_price = sale_grid.column_index("单价/kg") >= 0;
    InsertBatch lines(line_table);
    for (int row = 0; row < sale_grid.row_count(); ++row) {
        // Cells are read through kept, not the grid, so the values kept from before the delete
        // feed the new rows.
        const auto text = [&](const std::string& title) { return kept.cell(row, title); };
        const auto figure = [&](const std::string& title, int decimals) {
            return stored_number(platform::text::to_number(text(title)), decimals);
        };
        // With other_per_unit the amount is scaled by 数量 below, as in line_other_amount.
        const double other = platform::text::to_number(text(other_column));
        std::vector<std::pair<std::string, std::string>> columns = {
            {"商品编号", text("商品编号")},
            {"商品名称", text("商品名称")},
            {"包装规格", text("包装规格")},
            {"数量", figure("数量", 5)},
            {"单位", text("单位")},
            {"单价", figure("单价", 3)},
            {"其他", stored_number(other_per_unit ? other * platform::text::to_number(text("数量")) : other, 2)},
            {"金额", figure("金额", 2)},
            {"规格编号", text("规格编号")},
            {number_column, number},
            {"条形码", text("条形码")},
            {"备注", text("备注")},
            {"产品批号", text("产品批号")},
            {"生产日期", stored_date(text("生产日期"))},
            {"有效期至", stored_date(text("有效期至"))}};
        if (with_weight) columns.emplace_back("总重量", figure("总重量", 5));
        if (with_kg_price) columns.emplace_back("单价/kg", figure("单价/kg", 3));
        lines.add(db, columns);
    }
    // Nothing is sent until this write, so a failure leaves the table with the old lines already
    // deleted, for the caller to roll back.
    return lines.write(db);
}

} // namespace writing

} // namespace common
