#include "common/documents/sales_order.h"

#include "common/data_access.h"
#include "common/documents/posting_mode.h"
#include "common/documents/writing.h"
#include "common/numbering.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <optional>
#include <utility>
#include <vector>

namespace common {

using namespace writing;
using platform::ui::ListModel;

const std::vector<HeaderColumn<SalesOrderHeader>>& sales_order_header_columns() {
    using H = SalesOrderHeader;
    static const std::vector<HeaderColumn<H>> columns = {
        text_column("客户编号", "客户编号", "客户编号", &H::客户编号),
        text_column("客户名称", "客户名称", "客户名称", &H::客户名称),
        text_column("送货地址", "送货地址", "送货地址", &H::送货地址),
        text_column("联系人", "联系人", "联系人", &H::联系人),
        text_column("电话框", "电话", "电话", &H::电话),
        text_column("传真", "传真", "传真", &H::传真),
        text_column("业务员", "业务员", "业务员", &H::业务员),
        text_column("营业员", "营业员", "营业员", &H::营业员),
        date_column("订货日期框", "订货日期", "订货日期", &H::订货日期),
        date_column("交货日期框", "交货日期", "交货日期", &H::交货日期),
        text_column("条款", "条款", "条款", &H::条款),
        text_column("配套资料", "配套资料", "配套资料", &H::配套资料),
        // The window works these out itself: the user's group and the lines' sum.
        text_column("销售组", "组码", "销售组", &H::组码, false),
        money_column("订货总额", "订货总额", "订货总额", &H::订货总额, false),
    };
    return columns;
}

bool save_sales_order(Database& db, SalesOrderRecord& order, const ListModel& sale_grid, PostingMode mode,
                      bool existing) {
    const std::string status = mode == post_mode ? order.posted_status.value_or("已确认") : order.状态;
    const std::string header_table = header_table_of_form(db, "销售订货");
    const std::string line_table = line_table_of_form(db, "销售订货");
    // A new order takes the group serial reserved with its number; an
    // update keeps the one the order was stored with.
    std::string group_serial;
    if (!existing) {
        if (!has_reserved_number(db, "销售订货", order.销售订货单编号)) return false;
        const std::optional<std::string> reserved = reserved_group_serial(db, "销售订货", order.reserved_group_serial);
        if (!reserved) return false;
        group_serial = *reserved;
    }

    // The columns both the insert and the update write; a new order has its
    // number in front.
    std::vector<std::pair<std::string, std::string>> columns =
        stored_header_values(sales_order_header_columns(), order);
    columns.insert(columns.begin(), {"状态", status});
    columns.emplace_back("利润审核", "未审核");
    if (!order.操作员.empty()) columns.emplace_back("操作员", order.操作员);
    if (!existing) {
        columns.insert(columns.begin(), {"销售订货单编号", order.销售订货单编号});
        columns.emplace_back("分组流水号", group_serial);
        if (order.links) {
            // The total as it was shown, as the delivery's own back-link keeps it.
            columns.insert(columns.end(), {{"销售送货单编号", order.links->销售送货单编号},
                                           {"送货状态", order.links->送货状态},
                                           {"送货总额", order.links->送货总额},
                                           {"出库状态", order.links->出库状态},
                                           {"出库单编号", order.links->出库单编号}});
        }
        if (!db_insert(db, header_table, sql_values(db, header_table, columns))) return false;
    } else if (!update_document_header(db, header_table, sql_assign(db, header_table, columns),
                                       sql_eq(db, "销售订货单编号", order.销售订货单编号))) {
        return false;
    }

    // A new order has no lines to replace.
    return write_sale_lines(db, line_table, sale_grid, order.other_column, order.other_per_unit, "销售订货单编号",
                            order.销售订货单编号, existing);
}

} // namespace common
