// 销售毛利润审核: sales deliveries of a date range; for the delivery chosen
// its lines with cost, gross profit and margin and their totals; 审核
// stamps the delivery with its budgeted gross profit, 批量审核 every
// delivery listed. Cost, profit and margin are shown (and printed) only to
// users with the right to audit.
#pragma once

#include "saleslib/core/ui/query_window.h"

namespace saleslib {

struct SalesEntry;

class GrossProfitAuditWindow : public QueryWindow {
    Q_OBJECT
public:
    explicit GrossProfitAuditWindow(platform::db::Database& db, QWidget* parent = nullptr);

    // The delivery shown below the list ("" none): what 审核 audits.
    const std::string& shown_delivery() const { return shown_; }

    void list_deliveries();
    void show_delivery(const std::string& number);
    void pick_delivery();
    void audit();
    void batch_audit();

private:
    // Cost, profit and margin out of sight for a user without the right.
    void hide_costs();

    bool may_audit_ = false;
    std::string shown_;
};

void open_gross_profit_audit_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
