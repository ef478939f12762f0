// The entries of the sales library, as the back office's module launcher
// calls them (platform/modules/module_entry.h): the list of declared names
// and one exported function under each name.
#include "platform/modules/module_entry.h"
#include "saleslib/core/entries.h"
#include "saleslib/documents/ui/install_sales_windows.h"

namespace {

// The windows are installed once, as the library is loaded.
const bool windows_installed = (saleslib::install_sales_windows(), true);

} // namespace

#define SALES_ENTRY(identifier, name)                                                                    \
    RETAIL_MODULE_EXPORT intptr_t identifier(intptr_t window, const char* connection, const char* text3, \
                                             const char* text4) {                                        \
        return saleslib::run_sales_entry(name, window, connection, text3, text4);                        \
    }

extern "C" {

RETAIL_MODULE_EXPORT const char* const* retail_module_entries(void) { return saleslib::declared_entry_names(); }

SALES_ENTRY(报价智能更新, "报价智能更新")
SALES_ENTRY(调拨送货, "调拨送货")
SALES_ENTRY(订单成本查询, "订单成本查询")
SALES_ENTRY(订单状况查询, "订单状况查询")
SALES_ENTRY(订货单检查, "订货单检查")
SALES_ENTRY(客户报价表, "客户报价表")
SALES_ENTRY(客户跟踪, "客户跟踪")
SALES_ENTRY(客户历史报价, "客户历史报价")
SALES_ENTRY(商品维护, "商品维护")
SALES_ENTRY(商品销售精灵, "商品销售精灵")
SALES_ENTRY(物料需求, "物料需求")
SALES_ENTRY(销售报价, "销售报价")
SALES_ENTRY(销售订单跟踪, "销售订单跟踪")
SALES_ENTRY(销售订单审核, "销售订单审核")
SALES_ENTRY(销售订货, "销售订货")
SALES_ENTRY(销售换货, "销售换货")
SALES_ENTRY(销售交期延期表, "销售交期延期表")
SALES_ENTRY(销售利润审核, "销售利润审核")
SALES_ENTRY(销售送货, "销售送货")
SALES_ENTRY(销售退货, "销售退货")
SALES_ENTRY(样品送货, "样品送货")
SALES_ENTRY(业务员查询, "业务员查询")
SALES_ENTRY(业务员业绩查询, "业务员业绩查询")

} // extern "C"
