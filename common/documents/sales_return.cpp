/*
 * Stores one sales return. The header is either inserted as a new row under its reserved number
 * and group serial, or written over the stored header, after which the stored lines are deleted.
 * Every row of the grid then becomes one line row, and all of them go out through one InsertBatch.
 * The header columns and stored_header_values turn the record into the column/value pairs that the
 * insert and the update share. Each failed step returns false at once, and whatever was already
 * written is left to the caller's rollback.
 */
#include "common/documents/sales_return.h"

#include "common/data_access.h"
#include "common/documents/writing.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <optional>
#include <utility>
#include <vector>

namespace common {

using platform::text::stored_number;
using platform::text::to_number;
using writing::stored_date;

const std::vector<HeaderColumn<SalesReturnHeader>>& sales_return_header_columns() {
    using H = SalesReturnHeader;
    // The static vector is built on the first call only, and every caller gets the same reference.
    static const std::vector<HeaderColumn<H>> columns = {
        text_column("客户编号", "客户编号", "客户编号", &H::客户编号),
        text_column("客户名称", "客户名称", "客户名称", &H::客户名称),
        text_column("联系人", "联系人", "联系人", &H::联系人),
        text_column("电话", "电话", "电话", &H::电话),
        text_column("销售送货单编号", "销售送货单编号", "送货单号", &H::销售送货单编号),
        text_column("业务员", "业务员", "业务员", &H::业务员),
        date_column("退货日期", "退货日期", "退货日期", &H::退货日期),
        // The user's group, which the window works out itself.
        text_column("销售组", "组码", "销售组", &H::组码, false),
    };
    return columns;
}

bool save_sales_return(platform::db::Database& db, SalesReturnRecord& header, const platform::ui::ListModel& lines,
                       bool existing, const std::string& other_column, bool other_per_unit) {
    const std::string form = "销售退货";
    const std::string header_table = header_table_of_form(db, form);
    const std::string line_table = line_table_of_form(db, form);

    // A new return must come with both its number and its group serial reserved. Either one
    // missing is reported by its check and refused before anything is written.
    std::string number = header.销售退货单编号;
    std::string group_serial;
    if (!existing) {
        if (!writing::has_reserved_number(db, form, number)) return false;
        const std::optional<std::string> reserved =
            writing::reserved_group_serial(db, form, header.reserved_group_serial);
        if (!reserved) return false;
        group_serial = *reserved;
    }

    std::vector<std::pair<std::string, std::string>> columns =
        stored_header_values(sales_return_header_columns(), header);
    // 状态 goes first. For a new return the number is put in front of it below, so the insert's
    // columns start with the key.
    columns.insert(columns.begin(), {"状态", header.状态});
    // The total is a double on the record, so it goes through stored_number at two decimals like
    // the line amounts. 备注 and 操作员 are written even when they are empty.
    columns.insert(columns.end(),
                   {{"备注", header.备注}, {"退货总额", stored_number(header.退货总额, 2)}, {"操作员", header.操作员}});
    // The update must meet exactly one stored header, since update_document_header refuses any
    // other count. Only then are the old lines deleted, so that the loop below writes the grid's
    // rows as the whole new set.
    if (existing) {
        // An update keeps the group serial the return was stored with.
        if (!writing::update_document_header(db, header_table, sql_assign(db, header_table, columns),
                                             sql_eq(db, "销售退货单编号", number)) ||
            !writing::delete_rows(db, line_table, sql_eq(db, "销售退货单编号", number)))
            return false;
    } else {
        columns.insert(columns.begin(), {"销售退货单编号", number});
        // Only a new return writes 分组流水号. The update's column list never holds it, so the stored
        // serial stays as it is.
        columns.emplace_back("分组流水号", group_serial);
        if (!db_insert(db, header_table, sql_values(db, header_table, columns))) return false;
    }

    // The lines go in together, a batch of rows per statement.
    InsertBatch batch(line_table);
    // Weight and price per kg are written only when the grid has both columns. A grid with just
    // one of them writes neither.
    const bool with_weights = lines.column_index("总重量") >= 0 && lines.column_index("单价/kg") >= 0;
    const bool with_note = lines.column_index("备注") >= 0;
    for (int row = 0; row < lines.row_count(); ++row) {
        const auto text = [&](const char* title) { return lines.cell(row, title); };
        const double quantity = to_number(text("数量"));
        // The amount is read from the caller's column title, not from a fixed 其他, so each window
        // names its own column.
        double other = to_number(lines.cell(row, other_column));
        // A per-unit amount is scaled by the quantity: 1.5 on 4 units stores 其他 as 6. A whole-line
        // amount is stored as read.
        if (other_per_unit) other *= quantity;
        // Numbers are parsed from the cell text again and stored at 5 decimals for the quantity, 3
        // for the price and 2 for amounts. Dates go through stored_date, so text that does not
        // parse is stored as empty.
        std::vector<std::pair<std::string, std::string>> values = {{"商品编号", text("商品编号")},
                                                                   {"商品名称", text("商品名称")},
                                                                   {"包装规格", text("包装规格")},
                                                                   {"数量", stored_number(quantity, 5)},
                                                                   {"单位", text("单位")},
                                                                   {"单价", stored_number(to_number(text("单价")), 3)},
                                                                   {"其他", stored_number(other, 2)},
                                                                   {"金额", stored_number(to_number(text("金额")), 2)},
                                                                   {"规格编号", text("规格编号")},
                                                                   {"销售退货单编号", number},
                                                                   {"条形码", text("条形码")},
                                                                   {"产品批号", text("产品批号")},
                                                                   {"生产日期", stored_date(text("生产日期"))},
                                                                   {"有效期至", stored_date(text("有效期至"))}};
        // The library's grid has the weight, the price per kg and the note;
        // the till's has none of them.
        if (with_weights) {
            values.emplace_back("总重量", stored_number(to_number(text("总重量")), 5));
            values.emplace_back("单价/kg", stored_number(to_number(text("单价/kg")), 3));
        }
        if (with_note) values.emplace_back("备注", text("备注"));
        // Rows are only collected here. Nothing reaches the table until batch.write.
        batch.add(db, values);
    }
    // If the batch fails, the header is already written, and false leaves it to the caller's
    // rollback.
    if (!batch.write(db)) return false;
    header.销售退货单编号 = number;
    return true;
}

} // namespace common
