// The sales library's entries: the 23 names the module registry's
// [函数名称] may give, the window each opens, the menu the library declares
// for them, and the road every entry takes (keep the caller's texts, connect
// the window's own database component from lib/Connect.dat, open the window
// modally, return when it closes). The entries are the rows of
// entry_table.h.
#pragma once

#include "platform/modules/module_entry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace saleslib {

// The windows the entries open; two entries open the gross profit audit.
enum class SalesWindow {
    quote_bulk_update,          // 报价批量更新
    transfer_delivery,          // 调拨送货
    gross_profit_audit,         // 销售毛利润审核
    order_status_query,         // 订单状况查询
    order_check,                // 订货检查
    customer_price_list,        // 客户报价表
    customer_followup,          // 客户跟踪
    customer_quote_history,     // 客户历史报价
    product_maintenance,        // 商品维护
    product_sales_wizard,       // 商品销售
    material_requirements,      // 商品需求
    sales_quotation,            // 销售报价
    sales_order_tracking,       // 销售订单跟踪
    sales_order_approval,       // 销售订单审核
    sales_order,                // 销售订货
    sales_exchange,             // 销售换货
    delivery_postponement_list, // 销售交期延期表
    sales_delivery,             // 销售送货
    sales_return,               // 销售退货
    sample_delivery,            // 样品送货
    salesperson_customers,      // 业务员客户管理
    salesperson_performance,    // 业务员业绩查询
};

// Which of the call's texts an entry keeps in the library context.
enum class KeptTexts { none, customer, customer_and_item };

struct SalesEntry {
    const char* name;    // the exported name, as the registry's [函数名称] gives it
    const char* routine; // the entry routine's own name
    SalesWindow window;
    const char* caption; // the caption of the window it opens
    KeptTexts kept = KeptTexts::none;
    const char* module_code = "";  // the module code of its registry row
    const char* menu_caption = ""; // what the back office's menu shows for it
    const char* menu_group = "";   // the menu group it stands in
};

// The 23 entries in the order of their names' GBK bytes.
const std::vector<SalesEntry>& sales_entries();
// The same entries in the order of the menu.
const std::vector<SalesEntry>& sales_menu_entries();
// nullptr for a name the library does not declare.
const SalesEntry* find_sales_entry(const std::string& name);
// The declared names, ending with a null pointer (the module list).
const char* const* declared_entry_names();
// The menu of the entries (the module menu): one item an entry in the menu's
// order, a separator before the first of each group, ending with an item
// whose entry is a null pointer.
const retail_module_menu_item* declared_menu_items();

// What an entry answers the host.
enum EntryResult : std::intptr_t {
    entry_done = 0,                // the window opened and closed, or the "not yet" notice was shown
    entry_connection_failed = -1,  // the window's own connection could not be made
    entry_unknown = -2,            // not a declared name
};

// Opens a window modally on its own connected component and returns when it
// closed. `owner` is the caller's window argument; the library's windows
// open without an owner as they always did, so openers may ignore it.
using SalesWindowOpener = std::function<void(const SalesEntry& entry, platform::db::Database& db)>;

// Installs the opener of a window (an empty one removes it). A window
// without an opener is not built yet: its entries say so and return.
void set_sales_window_opener(SalesWindow window, SalesWindowOpener opener);
bool has_sales_window_opener(SalesWindow window);

// The message of a connection failure inside the library.
inline constexpr const char* connection_failed_text = "连接数据库服务器失败，请与管理员联系！main";
// The notice of an entry whose window is not built yet: caption + this.
inline constexpr const char* not_available_suffix = "：此窗口尚未提供，暂不能使用。";

// The road of every entry. Null texts read as empty. A connection failure
// shows its message and answers entry_connection_failed: the host program
// goes on.
std::intptr_t run_sales_entry(const std::string& name, std::intptr_t window, const char* connection, const char* text3,
                              const char* text4);

} // namespace saleslib
