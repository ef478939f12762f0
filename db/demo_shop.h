// A small demo shop on top of the installation data, and a generator of a
// large shop for benchmarks. Both are deterministic: the same call writes
// the same rows.
#pragma once

#include "db/schema.h"

namespace db {

// The second warehouse of the demo and the large shop (the first is
// main_warehouse of the installation data).
inline constexpr const char* store_warehouse = "门店仓";

// A convenience store: some three hundred goods in ten categories with
// package sizes, barcodes and prices; stock with batches in two warehouses;
// workshop stock; members in two categories with points rules, levels and
// gift rules; goods gift rules and gift stock; customers, salespersons,
// clerks and the store name. Needs load_installation_data first. One
// transaction. The stock's batches are dated back from the install day
// (days since 1970-01-01; by default this machine's date), so none has
// expired on that day; the rest keeps its fixed dates, and the same day
// writes the same rows.
Result load_demo_shop(platform::db::Database& database, long install_day);
Result load_demo_shop(platform::db::Database& database);
// This machine's date (local time) in days since 1970-01-01.
long local_day_today();

struct LargeShopSize {
    long long goods = 0;       // rows of 商品
    long long stock_rows = 0;  // rows of shop_num_hp (two warehouses)
    long long orders = 0;      // rows of 销售订货
    long long order_lines = 0; // rows of 销售订货明细
    long long price_rows = 0;  // rows of cost_shop: the public price of every goods
    long long gift_rules = 0;  // rows of shop_gift, every tenth goods in the store warehouse
};

// scale 1 gives 100,000 goods, 200,000 stock rows and 1,000,000 order lines.
LargeShopSize large_shop_size(double scale);

// Writes a large shop with multi-row INSERTs, committing every few thousand
// rows: its orders dated over 150 days from 2025-01-01, their numbers rising
// with their dates as a shop's do. Advances the 销售订货 serial past the numbers it used. Needs
// load_installation_data first.
Result load_large_shop(platform::db::Database& database, double scale);

// The sales chain of every tenth order of the large shop at the same scale:
// a processed delivery of all its lines ("SH" numbers, delivered three days
// after the order), its stock-out (待出库) and its checkout (待结帐) with the
// receivable item. Needs load_large_shop first.
Result load_large_shop_deliveries(platform::db::Database& database, double scale);

} // namespace db
