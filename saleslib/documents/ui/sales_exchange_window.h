// 销售换货: a customer brings back what one sale delivered and takes new
// goods instead. The clerk takes the sale by its customer checkout; the
// window shows the goods bought (原货框, what the sale's delivery has left
// after earlier returns; not edited), the new goods (框, first the same
// lines, edited with the line panel), both totals and the difference the
// customer pays (above zero) or gets back (below zero). A sale whose goods
// have not left is asked about as it is taken (whether they come back, or
// the sale is withdrawn), so the difference shown is the one stored and
// printed. 处理 posts the exchange (exchange_posting.h); a refused posting
// keeps the window as it is.
#pragma once

#include "saleslib/documents/ui/sales_order_window.h"

#include <optional>
#include <string>

namespace saleslib {

struct SalesEntry;

// The 销售换货 window's description, as the window is built from it.
DocumentDescription sales_exchange_window_description();

class SalesExchangeWindow : public SalesOrderWindow {
    Q_OBJECT
public:
    explicit SalesExchangeWindow(platform::db::Database& db, QWidget* parent = nullptr);

    // The goods bought.
    platform::ui::ListView* bought_view() const { return bought_; }

    void take_sale_for_exchange();
    void post_sales_exchange_on_screen();
    // 补差额 from the totals and the two discounts.
    void recompute_difference();
    void print_exchange_form();
    void print_exchange_list();

private:
    platform::ui::ListView* bought_ = nullptr;
    std::string sale_order_;  // the order of the sale taken
    // The clerk's answer, as the sale was taken, whether goods that have not
    // left come back (unset when they have left): withdrawn, the sale's bill
    // goes whole and the difference shown is the one the exchange stores.
    std::optional<bool> take_back_unsent_;
};

void open_sales_exchange_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
