// The sales order of a sale: its header and its lines. Runs inside the
// caller's transaction (see writing.h).
#pragma once

#include "common/datetime.h"
#include "common/documents/header_columns.h"
#include "common/documents/posting_mode.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

using platform::db::Database;

// What a clerk types into a sales order's header (the order, the product
// sale and the exchange windows alike; the till fills it from its sale).
struct SalesOrderHeader {
    std::string 客户编号, 客户名称;
    std::string 送货地址, 电话, 联系人, 传真, 条款, 配套资料;
    common::DateTime 订货日期, 交货日期;
    std::string 营业员;          // clerk
    std::string 业务员;          // shopping guide
    std::string 组码;            // the role's group of the form (may be empty)
    std::string 订货总额;        // the sale total as shown; stored as its number
};

// The header columns of 销售订货, from the windows' controls to the
// writer's columns.
const std::vector<HeaderColumn<SalesOrderHeader>>& sales_order_header_columns();

// A sales order as the till writes it (header table of form 销售订货).
struct SalesOrderRecord : SalesOrderHeader {
    // The number of a resumed order, or the number reserved for a new one
    // (writing::has_reserved_number): the writer draws none.
    std::string 销售订货单编号;
    // The group serial [分组流水号] of a new document, reserved with its
    // number (reserve_numbers_apart); a new document without one is refused
    // (writing::reserved_group_serial).
    std::optional<std::string> reserved_group_serial;
    std::string 状态;            // "未确认" from the chain; post_mode writes "已确认"
    // Where the grid holds a line's 其他 and whether per unit (the till's
    // 折扣, times 数量) or for the whole line (the sales library's 其他).
    std::string other_column = "其他";
    bool other_per_unit = true;
    std::string 操作员;          // the login name; not written when empty
    // The status post_mode stores; a chain that locks its documents as it posts
    // them gives "已锁定". Unset: "已确认".
    std::optional<std::string> posted_status;
    // The back-links to the delivery and the stock-out of the same chain,
    // written with a new order's insert when the chain knows them already
    // (their writers then leave the order alone: link_order false).
    struct Links {
        std::string 销售送货单编号, 送货状态, 送货总额, 出库状态, 出库单编号;
    };
    std::optional<Links> links;
};

// Writes the header (inserted under its reserved number, or updated in
// place when `existing`, keeping the group serial it was stored with) and
// replaces the lines with one row per sale-grid row.
[[nodiscard]] bool save_sales_order(Database& db, SalesOrderRecord& order, const platform::ui::ListModel& sale_grid,
                                    PostingMode mode, bool existing);

} // namespace common
