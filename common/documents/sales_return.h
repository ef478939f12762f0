// The sales return (form 销售退货): the header and its lines, as the till's
// return and the sales library's return window both write them.
//
// The writer never begins or ends a transaction: it runs inside the
// caller's, stores a new return under the number the posting reserved
// beforehand (it draws none) and returns false after the first failed
// write, which has been reported (error log and the SQL-error dialog). The
// caller then rolls back.
#pragma once

#include "common/datetime.h"
#include "common/documents/header_columns.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

// What a clerk types into a sales return's header (the till fills it from
// the sale it takes back).
struct SalesReturnHeader {
    std::string 客户编号, 客户名称, 电话, 联系人, 业务员;
    DateTime 退货日期;
    std::string 销售送货单编号;   // the delivery the goods come back from
    std::string 组码;             // the role group; its serial gives [分组流水号]
};

// The header columns of 销售退货, from the window's controls to the
// writer's columns.
const std::vector<HeaderColumn<SalesReturnHeader>>& sales_return_header_columns();

// The header row of a sales return.
struct SalesReturnRecord : SalesReturnHeader {
    // The number of a stored return, or the number reserved for a new one
    // (writing::has_reserved_number): the writer draws none.
    std::string 销售退货单编号;
    // The group serial of a new return, reserved with its number; a new
    // return without one is refused (writing::reserved_group_serial).
    std::optional<std::string> reserved_group_serial;
    std::string 状态;             // "已处理" when posted
    std::string 备注;             // the till writes the sale's member number here
    double 退货总额 = 0;
    std::string 操作员;
};

// Writes a return: a new one (its header inserted under its reserved
// number, with the group serial reserved, or advanced and read back, into
// [分组流水号]), or with `existing` the stored return updated in place (its
// group serial kept as stored); then one line per grid row, the stored
// lines replaced: [商品编号], [商品名称], [包装规格], [数量], [单位], [单价],
// [其他], [金额], [规格编号], [条形码], [产品批号], [生产日期], [有效期至].
// The line's [其他] is read from `other_column`, per unit (x 数量: the
// till's 折扣) or for the whole line (the library's 其他).
[[nodiscard]] bool save_sales_return(platform::db::Database& db, SalesReturnRecord& header,
                                     const platform::ui::ListModel& lines, bool existing,
                                     const std::string& other_column, bool other_per_unit);

} // namespace common
