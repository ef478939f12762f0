#include "common/documents/sales_order.h"

#include "common/data_access.h"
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

bool save_sales_order(Database& db, SalesOrderRecord& order, const ListModel& sale_grid, int mode, bool existing) {
    const std::string status = mode == post_mode ? order.posted_status.value_or("已确认") : order.状态;
    const std::string header_table = header_table_of_form(db, "销售订货");
    const std::string line_table = line_table_of_form(db, "销售订货");
    const std::string order_date = sql_date_text(order.订货日期);
    const std::string delivery_date = sql_date_text(order.交货日期);
    const std::string total = stored_number(platform::text::to_number(order.订货总额), 2);

    // A new order's group serial is advanced (or was reserved); an update
    // keeps the one the order was stored with.
    std::string group_serial;
    if (!existing) {
        if (!order.number_reserved) order.销售订货单编号 = reserve_number(db, "销售订货");
        if (order.销售订货单编号.empty()) return false;
        const std::optional<std::string> advanced = order.reserved_group_serial
                                                        ? order.reserved_group_serial
                                                        : advance_group_serial(db, "销售订货", order.组码);
        if (!advanced) return false;
        group_serial = *advanced;
    }

    // The columns both the insert and the update write; a new order has its
    // number in front.
    std::vector<std::pair<std::string, std::string>> columns = {{"状态", status},
                                                                {"客户编号", order.客户编号},
                                                                {"客户名称", order.客户名称},
                                                                {"订货日期", order_date},
                                                                {"交货日期", delivery_date},
                                                                {"营业员", order.营业员},
                                                                {"业务员", order.业务员},
                                                                {"电话", order.电话},
                                                                {"联系人", order.联系人},
                                                                {"送货地址", order.送货地址},
                                                                {"传真", order.传真},
                                                                {"条款", order.条款},
                                                                {"配套资料", order.配套资料},
                                                                {"订货总额", total},
                                                                {"利润审核", "未审核"},
                                                                {"组码", order.组码}};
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
