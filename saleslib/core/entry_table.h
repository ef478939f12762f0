// The one table of the sales library's entries. Everything that lists them
// is made from it: the exported functions and the declared names
// (exports.cpp), the entry records the library runs (entries.cpp), the menu
// the library declares to the back office, and the registry rows the
// installation data writes (db/installation_data.cpp). A new window of the
// library is a row here plus the window itself (its SalesWindow and its
// opener in install_sales_windows).
//
// The rows stand in the order of the back office's menu; a row whose menu
// group differs from the row before starts a new group (a separator goes
// before it). The declared names are sorted apart (by their GBK bytes).
//
// Each row: X(entry, routine, window, caption, kept, code, menu_caption, group)
//   entry         the exported name, which is also the registry's module
//                 name and [函数名称] (an identifier; its text is the name)
//   routine       the entry routine's own name
//   window        the SalesWindow it opens
//   caption       the caption of that window
//   kept          the KeptTexts the entry keeps of the call
//   code          the registry row's module code: the two that the back
//                 office's other menus name keep those items' codes; the
//                 others have function codes of their own (10009001..), so
//                 the rights check stands before each of them
//   menu_caption  what the menu shows when it is not the window's caption
//                 ("" shows the caption)
//   group         the menu group
//
// Plain preprocessor data: it includes nothing, so that a folder that may
// not use the library (the installation data) can still be made from it.
#pragma once

// clang-format off
#define SALES_ENTRY_TABLE(X)                                                                                           \
    X(销售报价,       "open_sales_quotation_window",            sales_quotation,            "销售报价",       none,              "10009012", "",             documents) \
    X(销售订货,       "open_sales_order_window",                sales_order,                "销售订货",       none,              "40000004", "",             documents) \
    X(销售送货,       "open_sales_delivery_window",             sales_delivery,             "销售送货",       none,              "10009019", "",             documents) \
    X(销售退货,       "open_sales_return_window",               sales_return,               "销售退货",       none,              "10000017", "",             documents) \
    X(销售换货,       "open_sales_exchange_window",             sales_exchange,             "销售换货",       none,              "10009016", "",             documents) \
    X(样品送货,       "open_sample_delivery_window",            sample_delivery,            "样品送货",       none,              "10009021", "",             documents) \
    X(调拨送货,       "open_transfer_delivery_window",          transfer_delivery,          "调拨送货",       none,              "10009002", "",             documents) \
    X(商品销售精灵,   "open_product_sales_wizard_window",       product_sales_wizard,       "商品销售",       none,              "10009010", "",             documents) \
    X(销售订单跟踪,   "open_sales_order_tracking_window",       sales_order_tracking,       "销售订单跟踪",   none,              "10009013", "",             orders)    \
    X(销售订单审核,   "open_sales_order_approval_window",       sales_order_approval,       "销售订单审核",   none,              "10009014", "",             orders)    \
    X(订单状况查询,   "open_order_status_query_window",         order_status_query,         "订单状况查询",   none,              "10009004", "",             orders)    \
    X(订货单检查,     "open_order_check_window",                order_check,                "订货检查",       none,              "10009005", "",             orders)    \
    X(销售交期延期表, "open_delivery_postponement_list_window", delivery_postponement_list, "销售交期延期表", none,              "10009017", "",             orders)    \
    X(订单成本查询,   "open_order_cost_query_window",           gross_profit_audit,         "销售毛利润审核", none,              "10009003", "订单成本查询", orders)    \
    X(销售利润审核,   "open_sales_profit_audit_window",         gross_profit_audit,         "销售毛利润审核", none,              "10009018", "",             orders)    \
    X(业务员查询,     "open_salesperson_query_window",          salesperson_customers,      "业务员客户管理", none,              "10009022", "",             customers) \
    X(业务员业绩查询, "open_salesperson_performance_window",    salesperson_performance,    "业务员业绩查询", none,              "10009023", "",             customers) \
    X(客户跟踪,       "open_customer_followup_window",          customer_followup,          "客户跟踪",       none,              "10009007", "",             customers) \
    X(客户报价表,     "open_customer_price_list_window",        customer_price_list,        "客户报价表",     customer,          "10009006", "",             customers) \
    X(客户历史报价,   "open_customer_quote_history_window",     customer_quote_history,     "客户历史报价",   customer_and_item, "10009008", "",             customers) \
    X(报价智能更新,   "open_quote_smart_update_window",         quote_bulk_update,          "报价批量更新",   none,              "10009001", "",             customers) \
    X(商品维护,       "open_product_maintenance_window",        product_maintenance,        "商品维护",       none,              "10009009", "",             goods)     \
    X(物料需求,       "open_material_requirements_window",      material_requirements,      "商品需求",       none,              "10009011", "",             goods)
// clang-format on
