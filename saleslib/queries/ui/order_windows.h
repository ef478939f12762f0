// The small order windows of the sales library, each a query window from a
// description: 订货检查 (ordered against delivered per order, with a 合计
// row, printed), 订单状况查询 (what of the chosen order is still open),
// 销售交期延期表 (pending deliveries and how late they are on a date,
// printed) and 销售订单审核 (the chosen order approved once). The windows
// that register them: install_order_windows.
#pragma once

#include "saleslib/core/ui/query_window.h"

namespace saleslib {

struct SalesEntry;

class OrderCheckWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit OrderCheckWindow(platform::db::Database& db, QWidget* parent = nullptr);
};

class OrderStatusWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit OrderStatusWindow(platform::db::Database& db, QWidget* parent = nullptr);
    void show_order();

    // The orders read at a time, and the pause in the typing of a keyword
    // after which it is searched.
    static constexpr int page_rows = 200;
    static constexpr int typing_pause_ms = 400;
};

class PostponementWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit PostponementWindow(platform::db::Database& db, QWidget* parent = nullptr);
    void list_pending();
};

class OrderApprovalWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit OrderApprovalWindow(platform::db::Database& db, QWidget* parent = nullptr);
    void show_order();
    void approve();
};

// The columns of an order's lines as the order windows list them, and those
// of them the grids keep hidden.
extern const std::vector<const char*> order_line_columns;
extern const std::vector<const char*> order_hidden_columns;

// A document's lines (the form's line table, in [ID] order) into the
// window's grid, numbers written as plain numbers.
void load_document_lines(QueryWindow& window, const std::string& grid, const std::string& form,
                         const std::string& number);
// The order's lines into 未完成 with what is still open in 数量, its
// processed deliveries' lines into 完成, and the counts into 未完成项目 and
// 已完成项目.
struct OrderCompletion;
OrderCompletion show_completion(QueryWindow& window, const std::string& order);

void open_order_check_window(const SalesEntry& entry, platform::db::Database& db);
void open_order_status_window(const SalesEntry& entry, platform::db::Database& db);
void open_postponement_window(const SalesEntry& entry, platform::db::Database& db);
void open_order_approval_window(const SalesEntry& entry, platform::db::Database& db);

// Installs the openers of the order windows (tracking, audit, check,
// status, postponement, approval); an opener already installed stays.
void install_order_windows();

} // namespace saleslib
