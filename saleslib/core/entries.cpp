#include "saleslib/core/entries.h"

#include "common/connection.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "saleslib/core/library_context.h"

#include <map>

namespace saleslib {

namespace {

std::map<SalesWindow, SalesWindowOpener>& openers() {
    static std::map<SalesWindow, SalesWindowOpener> table;
    return table;
}

std::string text_or_empty(const char* text) { return text ? std::string(text) : std::string(); }

} // namespace

const std::vector<SalesEntry>& sales_entries() {
    using W = SalesWindow;
    static const std::vector<SalesEntry> entries = {
        {"报价智能更新", "open_quote_smart_update_window", W::quote_bulk_update, "报价批量更新"},
        {"调拨送货", "open_transfer_delivery_window", W::transfer_delivery, "调拨送货"},
        {"订单成本查询", "open_order_cost_query_window", W::gross_profit_audit, "销售毛利润审核"},
        {"订单状况查询", "open_order_status_query_window", W::order_status_query, "订单状况查询"},
        {"订货单检查", "open_order_check_window", W::order_check, "订货检查"},
        {"客户报价表", "open_customer_price_list_window", W::customer_price_list, "客户报价表", KeptTexts::customer},
        {"客户跟踪", "open_customer_followup_window", W::customer_followup, "客户跟踪"},
        {"客户历史报价", "open_customer_quote_history_window", W::customer_quote_history, "客户历史报价",
         KeptTexts::customer_and_item},
        {"商品维护", "open_product_maintenance_window", W::product_maintenance, "商品维护"},
        {"商品销售精灵", "open_product_sales_wizard_window", W::product_sales_wizard, "商品销售"},
        {"物料需求", "open_material_requirements_window", W::material_requirements, "商品需求"},
        {"销售报价", "open_sales_quotation_window", W::sales_quotation, "销售报价"},
        {"销售订单跟踪", "open_sales_order_tracking_window", W::sales_order_tracking, "销售订单跟踪"},
        {"销售订单审核", "open_sales_order_approval_window", W::sales_order_approval, "销售订单审核"},
        {"销售订货", "open_sales_order_window", W::sales_order, "销售订货"},
        {"销售换货", "open_sales_exchange_window", W::sales_exchange, "销售换货"},
        {"销售交期延期表", "open_delivery_postponement_list_window", W::delivery_postponement_list, "销售交期延期表"},
        {"销售利润审核", "open_sales_profit_audit_window", W::gross_profit_audit, "销售毛利润审核"},
        {"销售送货", "open_sales_delivery_window", W::sales_delivery, "销售送货"},
        {"销售退货", "open_sales_return_window", W::sales_return, "销售退货"},
        {"样品送货", "open_sample_delivery_window", W::sample_delivery, "样品送货"},
        {"业务员查询", "open_salesperson_query_window", W::salesperson_customers, "业务员客户管理"},
        {"业务员业绩查询", "open_salesperson_performance_window", W::salesperson_performance, "业务员业绩查询"},
    };
    return entries;
}

const SalesEntry* find_sales_entry(const std::string& name) {
    for (const SalesEntry& entry : sales_entries())
        if (name == entry.name) return &entry;
    return nullptr;
}

const char* const* declared_entry_names() {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> list;
        for (const SalesEntry& entry : sales_entries()) list.push_back(entry.name);
        list.push_back(nullptr);
        return list;
    }();
    return names.data();
}

void set_sales_window_opener(SalesWindow window, SalesWindowOpener opener) {
    if (opener) openers()[window] = std::move(opener);
    else openers().erase(window);
}

bool has_sales_window_opener(SalesWindow window) { return openers().count(window) != 0; }

std::intptr_t run_sales_entry(const std::string& name, std::intptr_t window, const char* connection, const char* text3,
                              const char* text4) {
    const SalesEntry* entry = find_sales_entry(name);
    if (!entry) return entry_unknown;
    // The library's own copies of the caller's texts.
    const std::string third = text_or_empty(text3);
    const std::string fourth = text_or_empty(text4);
    LibraryContext& context = library_context();
    if (entry->kept != KeptTexts::none) {
        context.caller_customer_number = third;
        context.caller_item_number = entry->kept == KeptTexts::customer_and_item ? fourth : std::string();
    }
    // Kept whole: a handle is an id in the host's registry, not an address
    // to be cut down to 32 bits.
    context.connection_handle = text_or_empty(connection);

    // Every window of the library runs its statements on a component of its
    // own, connected from lib/Connect.dat. A failure ends this call only: the
    // back office stays up with its operator signed in.
    platform::db::Database db;
    if (!common::connect_database(db)) {
        common::show_message(connection_failed_text, common::message_error);
        return entry_connection_failed;
    }
    const auto found = openers().find(entry->window);
    if (found == openers().end()) {
        common::show_message(std::string(entry->caption) + not_available_suffix, common::message_info);
        return entry_done;
    }
    context.document_saved = 0;
    const SalesWindowOpener opener = found->second;
    opener(*entry, db);
    return entry_done;
}

} // namespace saleslib
