// The gross profit of a sales delivery, without a display: each stored
// line's cost at the goods' current cost price (cost_shop), its profit and
// margin, the delivery's totals, and the audit that stamps them on the
// delivery. Cost, profit and margin are for those with the right to audit
// (saleslib/core/profit_columns.h): for anyone else they stay out of the
// window, its print and its export.
#pragma once

#include "saleslib/core/profit_columns.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

// The goods' cost price: [商品成本] of the first cost_shop row (by [ID]) of
// the goods, narrowed by spec and barcode when given and by up to three
// (column, value) pairs (a pair without a column is skipped); 0 without one.
double item_cost_price(platform::db::Database& db, const std::string& goods, const std::string& spec = {},
                       const std::string& barcode = {},
                       const std::vector<std::pair<std::string, std::string>>& more = {});

struct ProfitLine {
    std::int64_t id = 0;          // the line's [ID]
    std::string item;
    double quantity = 0;
    double amount = 0;            // 金额
    double cost = 0;              // unit cost x 数量, 2 decimals
    double profit = 0;            // 金额 - 成本, 2 decimals
    std::optional<double> margin; // 毛利 / 金额, 2 decimals; none for an amount of 0
};

struct DeliveryProfit {
    bool found = false;           // the delivery exists
    std::vector<ProfitLine> lines;
    double amount = 0, cost = 0, profit = 0;  // sums of the lines' figures
    std::optional<double> margin;             // profit / amount, 2 decimals; none for 0
};

// A margin as the window and the stored column show it: 2 decimals, "" for none.
std::string margin_text(const std::optional<double>& margin);

// The figures of the delivery from its stored lines (in [ID] order).
DeliveryProfit delivery_profit(platform::db::Database& db, const std::string& delivery_number);

enum class AuditResult { audited, no_delivery, not_found, refused, failed };

// The audit of one delivery, in one transaction under a lock on its row:
// the figures recomputed from the stored lines, the header stamped 已审核
// with [预算毛利], [毛利率] and [送货总额], each line's [成本], [毛利] and
// [毛利率] written by its [ID] (its other columns stay as stored). Needs
// the audit right ("无操作权限！" shown otherwise).
AuditResult audit_delivery(platform::db::Database& db, const std::string& delivery_number);

// The audit of every delivery listed, in one transaction; the batch also
// writes [总纯利] and [总纯利率] (0, nothing computes net profit). A number
// that finds no delivery refuses the whole batch (not_found). No number: no_delivery.
AuditResult audit_deliveries(platform::db::Database& db, const std::vector<std::string>& delivery_numbers);

} // namespace saleslib
