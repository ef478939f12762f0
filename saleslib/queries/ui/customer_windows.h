// The salesperson and customer windows of the sales library, each a query
// window from a description: 业务员客户管理 (a salesperson's customers and,
// for the chosen one, its prices, documents, log and descriptive items;
// customers created and edited through the customer editor), 业务员业绩查询
// (the salesperson's checkouts with their collection rates and the month's
// totals, printed), 客户报价表 (a customer's prices, printed), 客户历史报价
// (one item's quotation lines for a customer, printed), 报价批量更新 (a
// customer's prices scaled or typed, copied into its quotations) and 客户跟踪
// (service cases), each in a file of its own; customer_windows.cpp holds
// their openers, and install_customer_windows registers them.
#pragma once

#include "saleslib/core/ui/query_window.h"

class QCheckBox;

namespace saleslib {

struct SalesEntry;

class SalespersonCustomersWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit SalespersonCustomersWindow(platform::db::Database& db, QWidget* parent = nullptr);
    void list_customers();
    void show_customer();
    void refresh_page(const std::string& grid);
    void search_prices();
    void new_customer();
    void edit_customer();
    void delete_customer();
    void new_item();
    void edit_item();
    void delete_item();
    // Whether the chosen salesperson is the signed-in user (who alone may
    // change the customers and items).
    bool may_edit() const;
    const std::string& customer() const { return customer_; }

private:
    void salesperson_changed();
    void enable_changes();
    // Whether the signed-in user is the stored salesperson of the customer
    // the condition finds; refuse_unless_owner says "无操作权限！" otherwise
    // (or when the box names another salesperson) and gives true.
    bool owns_customer(const std::string& where);
    bool refuse_unless_owner(const std::string& where);
    void pick_salesperson();
    void load_items();
    std::string customer_;
};

class SalespersonPerformanceWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit SalespersonPerformanceWindow(platform::db::Database& db, QWidget* parent = nullptr);
    // The totals of the whole period and the list's first page; the next
    // page is read when the list is scrolled to its end (the window's paged
    // list: load_next_page, load_every_page).
    void query();
    void show_checkout();
    // The month the totals cover (today's unless a test sets another day).
    void set_today(const common::DateTime& today) { today_ = today; }

    // The rows of the period read at a time: a period may hold a shop's
    // whole year of checkouts.
    static constexpr int page_rows = 200;

private:
    bool read_checkouts(platform::ui::ListModel& page, const PageRequest& request);
    common::DateTime today_;
    std::string period_condition_;   // the query's condition; "" before a query
};

class CustomerPriceListWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit CustomerPriceListWindow(platform::db::Database& db, const std::string& customer = {},
                                     QWidget* parent = nullptr);
    void query();
    QCheckBox* period() const { return period_; }

private:
    QCheckBox* period_ = nullptr;
};

class CustomerQuoteHistoryWindow : public QueryWindow {
    Q_OBJECT
public:
    CustomerQuoteHistoryWindow(platform::db::Database& db, const std::string& customer = {},
                               const std::string& item = {}, QWidget* parent = nullptr);
    void query();
    void print();
};

class BulkQuoteUpdateWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit BulkQuoteUpdateWindow(platform::db::Database& db, QWidget* parent = nullptr);
    void load_prices();
    void update();
    void delete_price();

private:
    std::string listed_customer_; // whose prices the list shows
};

class CustomerFollowupWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit CustomerFollowupWindow(platform::db::Database& db, QWidget* parent = nullptr);
    void new_case();
    void save();
    void open_case();
    void print();
    void fill_customer(const std::string& where);

private:
    void pick_customer();
};

// The windows another window opens with its customer (and item).
void open_customer_price_list(platform::db::Database& db, const std::string& customer);
void open_customer_quote_history(platform::db::Database& db, const std::string& customer, const std::string& item);

void open_salesperson_customers_window(const SalesEntry& entry, platform::db::Database& db);
void open_salesperson_performance_window(const SalesEntry& entry, platform::db::Database& db);
void open_customer_price_list_window(const SalesEntry& entry, platform::db::Database& db);
void open_customer_quote_history_window(const SalesEntry& entry, platform::db::Database& db);
void open_bulk_quote_update_window(const SalesEntry& entry, platform::db::Database& db);
void open_customer_followup_window(const SalesEntry& entry, platform::db::Database& db);

// Installs the openers of these windows; an opener already installed stays.
void install_customer_windows();

} // namespace saleslib
