#include "saleslib/documents/postings.h"

namespace saleslib {

namespace {

StockOutWarehouseChooser& installed_chooser() {
    static StockOutWarehouseChooser chooser;
    return chooser;
}

} // namespace

void set_stockout_warehouse_chooser(StockOutWarehouseChooser chooser) { installed_chooser() = std::move(chooser); }

const StockOutWarehouseChooser& stockout_warehouse_chooser() {
    static const StockOutWarehouseChooser never = [](Database&, const StockOutWarehouseRequest&) {
        return StockOutWarehouseChoice{};
    };
    return installed_chooser() ? installed_chooser() : never;
}

bool process_questions_closed(Database&) { return false; }
bool strict_delivery(Database&) { return false; }
std::string warehouse_stock_text(Database&, const std::string&, const std::string&, const std::string&) { return "0"; }
std::optional<StockShortage> find_stock_shortage(Database&, const std::string&, const ListModel&, const std::string&) {
    return std::nullopt;
}

SalesOrderPlan plan_sales_order(Database&, const SalesOrderInput&, int) { return {}; }
int save_sales_order(Database&, SalesOrderInput&, const ListModel&, int, const SalesOrderPlan&) {
    return posting_refused;
}
int save_sales_order(Database&, SalesOrderInput&, const ListModel&, int) { return posting_refused; }

DeliveryPlan plan_delivery_document(Database&, const DeliveryInput&, const ListModel&, int,
                                    const StockOutWarehouseChooser&) {
    return {};
}
int save_delivery_document(Database&, DeliveryInput&, const ListModel&, int, const DeliveryPlan&) {
    return posting_refused;
}
int save_delivery_document(Database&, DeliveryInput&, const ListModel&, int) { return posting_refused; }

StockOutPlan plan_sample_delivery_document(Database&, const SampleDeliveryInput&, const ListModel&, int,
                                           const StockOutWarehouseChooser&) {
    return {};
}
StockOutPlan plan_transfer_delivery_document(Database&, const TransferDeliveryInput&, const ListModel&, int,
                                             const StockOutWarehouseChooser&) {
    return {};
}
int save_sample_delivery_document(Database&, SampleDeliveryInput&, const ListModel&, int, const StockOutPlan&) {
    return posting_refused;
}
int save_sample_delivery_document(Database&, SampleDeliveryInput&, const ListModel&, int) { return posting_refused; }
int save_transfer_delivery_document(Database&, TransferDeliveryInput&, const ListModel&, int, const StockOutPlan&) {
    return posting_refused;
}
int save_transfer_delivery_document(Database&, TransferDeliveryInput&, const ListModel&, int) {
    return posting_refused;
}

} // namespace saleslib
