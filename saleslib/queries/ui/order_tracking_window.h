// 销售订单跟踪: the sales orders of a date range (a numbering group's users
// see their group's), read a page at a time, and, for the order chosen, its whole chain: what of
// each line is still open, the order, the production state of its goods,
// its deliveries with their stock-outs and checkouts, and its quality
// checks. The administrator deletes an order's chain as one, and fills in
// the missing delivery links of the list on screen.
#pragma once

#include "saleslib/core/ui/query_window.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace saleslib {

struct SalesEntry;

// Told to anyone but the administrator who asks for the chain's delete or
// the delivery links.
inline constexpr const char* administrator_only_message = "只有管理员才有此权限！";

class OrderTrackingWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit OrderTrackingWindow(platform::db::Database& db, QWidget* parent = nullptr);

    // The orders read at a time.
    static constexpr int page_rows = 200;

    // The order whose chain the pages show ("" none).
    const std::string& tracked_order() const { return tracked_; }

    void follow_chain();
    void show_tracked_order(const std::string& number);
    void show_tracked_delivery(const std::string& number);
    void show_tracked_stockout(const std::string& number);
    void show_tracked_quality_check(const std::string& number);
    void show_tracked_checkout(const std::string& number);
    void show_production_tracking(const std::string& number);
    void show_order_completion();
    void delete_chain();
    void fill_in_delivery_links();

private:
    // The distinct numbers of a form's documents whose column holds one of the values.
    std::vector<std::string> numbers_of(const std::string& form, const std::string& column,
                                        const std::vector<std::string>& values);
    void fill_numbers(const std::string& combo, const std::vector<std::string>& numbers);
    // A document's header fields by name (none for no number or no document).
    std::map<std::string, std::string> header_row(const std::string& form, const std::string& number);

    std::string tracked_;
    // Whether the production module's tables are there (asked once).
    std::optional<bool> plans_, production_;
};

void open_order_tracking_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
