/*
 * Fills a database with a synthetic shop whose size follows one scale factor: goods, two stock
 * rows per goods, a public price list, gift rules, and sales orders with their lines;
 * load_large_shop_deliveries then adds deliveries, outbound slips and checkouts for every tenth
 * order. large_shop_size turns the scale into row counts, and each table goes through
 * write_in_chunks, which commits every 10000 rows. Every row is computed from its index alone, so
 * the deliveries call rebuilds the same order numbers, goods, quantities and totals without
 * reading them back, as long as it gets the same scale. Both calls finish by setting the 流水
 * serials of their forms in setup_biaodan past the numbers they wrote.
 */
#include "db/demo_shop.h"

#include "db/installation_data.h"
#include "db/row_writer.h"
#include "db/setup_items.h"
#include "db/shop_helpers.h"

#include <algorithm>
#include <cmath>

namespace db {

namespace {

// Each INSERT carries up to 500 rows, so a 10000-row transaction is 20 statements.
constexpr std::size_t rows_per_statement = 500;
constexpr long long rows_per_transaction = 10000;
// orders is the line count divided by 10, rounded up, so only the last order can have fewer lines.
constexpr int lines_per_order = 10;
// The orders' dates run over this many days from 2025-01-01, rising with
// their numbers as a shop's do (a document is numbered when it is made).
constexpr long order_days = 150;

// The day of order o of `orders`: the numbers rise with the dates.
long order_day(long first_day, long long o, long long orders) {
    // Example with 100000 orders: order 50000 gives 50000 * 150 / 100000 = 75, so first_day + 75.
    // The max guards against zero orders.
    return first_day + static_cast<long>(o * order_days / std::max(1LL, orders));
}

// Goods i falls in category i % 10, and its 分类码 is that index plus one, padded to two digits.
const char* const category_names[] = {"饮料",     "休闲零食", "粮油调味", "乳制品",   "酒类",
                                      "日化用品", "冷冻食品", "文具",     "家居百货", "生鲜"};

// The goods number and barcode both use i + 1, so index 0 is goods 1. The same index always gives
// the same number, barcode and price wherever they are rebuilt.
std::string goods_number(long long i) { return "L" + zero_padded(i + 1, 7); }
std::string goods_barcode(long long i) { return ean13("697" + zero_padded(i + 1, 9)); }
// Prices from 1.00 to 99.99, spread by a multiplicative hash.
double goods_price(long long i) { return static_cast<double>(100 + (i * 2654435761LL) % 9900) / 100.0; }

// Writes `count` rows produced by `make_row`, committing every
// rows_per_transaction rows.
template <class MakeRow>
std::string write_in_chunks(platform::db::Database& database, const std::string& table,
                            std::vector<std::string> columns, long long count, MakeRow make_row) {
    // One writer serves every chunk. Once a statement fails, the writer keeps its error, and every
    // later add or flush returns false.
    RowWriter writer(database, table, std::move(columns), rows_per_statement);
    // Example with 25000 rows: the chunks are [0,10000), [10000,20000) and [20000,25000).
    for (long long start = 0; start < count; start += rows_per_transaction) {
        long long end = std::min(count, start + rows_per_transaction);
        // Each chunk commits on its own. A failure rolls back only the current chunk, and the rows
        // of earlier chunks stay written.
        Result chunk = run_in_transaction(database, [&]() -> std::string {
            for (long long i = start; i < end; ++i)
                if (!writer.add(make_row(i))) return writer.error();
            // The flush must run inside the transaction. A chunk that is not a multiple of 500
            // rows, such as a last chunk of 5003, leaves 3 rows queued that would otherwise miss
            // this commit.
            return writer.flush() ? "" : writer.error();
        });
        // This returns the first failing chunk's error and writes nothing after it.
        if (!chunk) return chunk.error;
    }
    return {};
}

} // namespace

// Example at scale 1: 100000 goods, 200000 stock rows, 1000000 order lines, 100000 orders, 100000
// price rows and 10000 gift rules.
LargeShopSize large_shop_size(double scale) {
    LargeShopSize size;
    // This test catches zero, negative and NaN scales alike. The default-constructed size it
    // returns is the one the loaders reject by goods == 0.
    if (!(scale > 0)) return size;
    // A tiny scale still yields one goods. This keeps the % size.goods in line_goods and in the
    // gift rules from dividing by zero; for example, 0.000001 rounds to 0 and becomes 1.
    size.goods = std::max(1LL, std::llround(100000 * scale));
    size.stock_rows = 2 * size.goods;
    size.order_lines = std::max(1LL, std::llround(1000000 * scale));
    // Ceiling division: 1000005 lines make 100001 orders, and the last one has 5 lines.
    size.orders = (size.order_lines + lines_per_order - 1) / lines_per_order;
    size.price_rows = size.goods;
    // There is one rule per ten goods, rounded up: 25 goods give 3 rules, for goods 0, 10 and 20.
    size.gift_rules = (size.goods + 9) / 10;
    return size;
}

Result load_large_shop(platform::db::Database& database, double scale) {
    const LargeShopSize size = large_shop_size(scale);
    // A bad scale is refused before anything is read or written.
    if (size.goods == 0) return {false, "the scale must be greater than 0"};
    const long first_day = days_from_civil(2025, 1, 1);

    // This counts the 商品分仓 setup items named store_warehouse, so that a rerun does not add the
    // warehouse a second time.
    auto known = database.query("SELECT COUNT([ID]) FROM [setup_sz] WHERE [类型]=" + database.literal("商品分仓") +
                                " AND [项目]=" + database.literal(store_warehouse));
    if (!known.is_open()) return {false, "cannot read the warehouses: " + database.last_error()};
    // When the query returns no row, the insert is skipped. The count comes back as a number, so
    // it is compared against 0.5 rather than tested for equality with zero.
    if (known.first() && known.number(1) < 0.5) {
        SetupItemWriter items(database, "LS");
        // This setup item is written outside any chunk transaction, before the goods.
        if (!items.add("商品分仓", store_warehouse, "MDC") || !items.flush()) return {false, items.error()};
    }

    std::string error =
        write_in_chunks(database, "商品",
                        {"商品编号", "商品名称", "条形码", "单位", "小单位", "小单位数量", "包装规格", "规格编号",
                         "分类码", "分类名称", "单价", "折合单位单价", "折扣", "最低库限"},
                        size.goods, [&](long long i) -> std::vector<Value> {
                            // Consecutive goods cycle through the ten categories, and the name
                            // repeats the padded goods number.
                            int c = static_cast<int>(i % 10);
                            return {text(goods_number(i)),
                                    text(std::string(category_names[c]) + "商品" + zero_padded(i + 1, 7)),
                                    text(goods_barcode(i)),
                                    text("件"),
                                    text("件"),
                                    fixed(1, 5),
                                    text("标准"),
                                    text(""),
                                    text(zero_padded(c + 1, 2)),
                                    text(category_names[c]),
                                    fixed(goods_price(i), 2),
                                    fixed(goods_price(i), 3),
                                    fixed(1, 5),
                                    fixed(5, 5)};
                        });
    if (!error.empty()) return {false, error};

    error = write_in_chunks(
        database, "shop_num_hp",
        {"商品编号", "分仓", "规格", "条形码", "产品批号", "规格编号", "单位", "单位重量", "数量", "最新入库日期"},
        size.stock_rows, [&](long long r) -> std::vector<Value> {
            // Goods i has rows r = 2i (main_warehouse) and r = 2i + 1 (store_warehouse). Example r
            // = 5: goods 2 in the store warehouse, quantity 10 + (5*7919) % 500 = 10 + 95 = 105,
            // dated first_day + 5.
            long long i = r / 2;
            return {text(goods_number(i)),
                    text(r % 2 ? store_warehouse : main_warehouse),
                    text("标准"),
                    text(goods_barcode(i)),
                    text(""),
                    text(""),
                    text("件"),
                    fixed(1, 5),
                    fixed(static_cast<double>(10 + (r * 7919) % 500), 5),
                    text(date_of_day(first_day + r % 150))};
        });
    if (!error.empty()) return {false, error};

    // The public price list repeats the goods' own prices, so a price looked
    // up through it is the one the goods row holds.
    error = write_in_chunks(database, "cost_shop", {"商品编号", "规格", "条形码", "公共报价", "商品成本"},
                            size.price_rows, [&](long long i) -> std::vector<Value> {
                                // The cost is 70% of the price, written with three decimals. For
                                // goods 1 at 82.61, that is 57.827.
                                return {text(goods_number(i)), text("标准"), text(goods_barcode(i)),
                                        fixed(goods_price(i), 3), fixed(goods_price(i) * 0.7, 3)};
                            });
    if (!error.empty()) return {false, error};

    // Gift rules for goods sold from the store warehouse only: a sale from
    // the main warehouse looks them up and finds none that applies.
    error =
        write_in_chunks(database, "shop_gift",
                        {"分类码", "分类名称", "商品编号", "商品名称", "商品规格", "商品条码", "商品分仓", "赠品编号",
                         "赠品名称", "分仓", "规格", "条形码", "数量", "销售前台兑换"},
                        size.gift_rules, [&](long long r) -> std::vector<Value> {
                            // Rule r covers goods r * 10. That index is always a multiple of ten,
                            // so c is 0 and every rule carries the first category.
                            const long long i = r * 10;
                            // The gift is the next goods, wrapping to goods 0 after the last. With
                            // a single goods, the gift is that goods itself.
                            const long long gift = (i + 1) % size.goods;
                            const int c = static_cast<int>(i % 10);
                            return {text(zero_padded(c + 1, 2)),
                                    text(category_names[c]),
                                    text(goods_number(i)),
                                    text(std::string(category_names[c]) + "商品" + zero_padded(i + 1, 7)),
                                    text("标准"),
                                    text(goods_barcode(i)),
                                    text(store_warehouse),
                                    text(goods_number(gift)),
                                    text(std::string(category_names[gift % 10]) + "商品" + zero_padded(gift + 1, 7)),
                                    text(store_warehouse),
                                    text("标准"),
                                    text(goods_barcode(gift)),
                                    fixed(1, 5),
                                    text("Y")};
                        });
    if (!error.empty()) return {false, error};

    // Order o is numbered from o + 1, so order 0 is DH250101 followed by 000001.
    auto order_number = [](long long o) { return "DH250101" + zero_padded(o + 1, 6); };
    auto line_goods = [&](long long line) { return (line * 7919) % size.goods; };
    auto line_quantity = [](long long line) { return static_cast<double>(1 + line % 5); };

    error = write_in_chunks(database, "销售订货",
                            {"销售订货单编号", "状态", "客户编号", "客户名称", "订货日期", "交货日期", "营业员",
                             "订货总额", "利润审核", "审核状态", "操作员", "送货状态", "出库状态", "结帐状态"},
                            size.orders, [&](long long o) -> std::vector<Value> {
                                // Each line amount is rounded to cents before it is added, so the
                                // header total is built from the same cent amounts the detail rows
                                // carry. The min clips the last order to the lines that exist.
                                double total = 0;
                                for (long long l = o * lines_per_order;
                                     l < std::min(size.order_lines, (o + 1) * lines_per_order); ++l)
                                    total += std::round(goods_price(line_goods(l)) * line_quantity(l) * 100) / 100;
                                // The delivery date is three days after the order day.
                                const long day = order_day(first_day, o, size.orders);
                                return {text(order_number(o)),
                                        text("已确认"),
                                        text(walk_in_customer_number),
                                        text(walk_in_customer_name),
                                        text(date_of_day(day)),
                                        text(date_of_day(day + 3)),
                                        text(cashier_login),
                                        fixed(total, 2),
                                        text("未审核"),
                                        text("未审核"),
                                        text(cashier_login),
                                        text("待处理"),
                                        text("待出库"),
                                        text("待结帐")};
                            });
    if (!error.empty()) return {false, error};

    error = write_in_chunks(
        database, "销售订货明细",
        {"销售订货单编号", "商品编号", "商品名称", "条形码", "数量", "单位", "包装规格", "单价", "金额", "备注"},
        size.order_lines, [&](long long l) -> std::vector<Value> {
            // This uses the same goods and quantity as the order header computed for line l.
            long long g = line_goods(l);
            int c = static_cast<int>(g % 10);
            // Example: goods_price(1) = (100 + 2654435761 % 9900) / 100 = (100 + 8161) / 100 =
            // 82.61.
            double price = goods_price(g);
            return {text(order_number(l / lines_per_order)),
                    text(goods_number(g)),
                    text(std::string(category_names[c]) + "商品" + zero_padded(g + 1, 7)),
                    text(goods_barcode(g)),
                    fixed(line_quantity(l), 5),
                    text("件"),
                    text("标准"),
                    fixed(price, 2),
                    fixed(price * line_quantity(l), 2),
                    text("  ")};
        });
    if (!error.empty()) return {false, error};

    // The next number must not repeat one written here.
    if (!database.execute("UPDATE [setup_biaodan] SET [流水]=" + database.literal(std::to_string(size.orders + 1)) +
                          " WHERE [表单名称]=" + database.literal("销售订货")))
        return {false, "cannot advance the 销售订货 serial: " + database.last_error()};
    return {};
}

Result load_large_shop_deliveries(platform::db::Database& database, double scale) {
    const LargeShopSize size = large_shop_size(scale);
    // This repeats load_large_shop's size, so the order count and goods count match the orders
    // already written.
    if (size.goods == 0) return {false, "the scale must be greater than 0"};
    const long first_day = days_from_civil(2025, 1, 1);
    // There is one delivery per ten orders, rounded up. Delivery d is for order d * 10, which
    // always exists, because d is below orders / 10 rounded up.
    const long long deliveries = (size.orders + 9) / 10;
    // The same numbers, goods and quantities as load_large_shop's orders.
    auto order_number = [](long long o) { return "DH250101" + zero_padded(o + 1, 6); };
    auto line_goods = [&](long long line) { return (line * 7919) % size.goods; };
    auto line_quantity = [](long long line) { return static_cast<double>(1 + line % 5); };
    // This is the half-open range of an order's line indexes, clipped at the last line written.
    auto order_lines = [&](long long o) {
        return std::pair{o * lines_per_order, std::min(size.order_lines, (o + 1) * lines_per_order)};
    };
    // Example: number("SH", 0) gives SH250101 followed by 000001. The CK and JZ rows reuse the
    // same d, so each slip and checkout points to its delivery by index.
    auto number = [](const char* prefix, long long d) {
        return prefix + std::string("250101") + zero_padded(d + 1, 6);
    };
    // This is the same cent-rounded sum as the order header, so the delivery, checkout and
    // receivable amounts equal the order's 订货总额.
    auto total_of = [&](long long o) {
        double total = 0;
        for (auto [l, end] = order_lines(o); l < end; ++l)
            total += std::round(goods_price(line_goods(l)) * line_quantity(l) * 100) / 100;
        return total;
    };

    std::string error = write_in_chunks(database, "销售送货",
                                        {"销售送货单编号", "销售订货单编号", "状态", "客户编号", "客户名称", "订货日期",
                                         "送货日期", "营业员", "送货总额", "审核状态", "操作员"},
                                        deliveries, [&](long long d) -> std::vector<Value> {
                                            // The order's own day gives both dates, mirroring the
                                            // order's 订货日期 and 交货日期.
                                            const long long o = d * 10;
                                            const long day = order_day(first_day, o, size.orders);
                                            return {text(number("SH", d)),
                                                    text(order_number(o)),
                                                    text("已处理"),
                                                    text(walk_in_customer_number),
                                                    text(walk_in_customer_name),
                                                    text(date_of_day(day)),
                                                    text(date_of_day(day + 3)),
                                                    text(cashier_login),
                                                    fixed(total_of(o), 2),
                                                    text("未审核"),
                                                    text(cashier_login)};
                                        });
    if (!error.empty()) return {false, error};

    error = write_in_chunks(
        database, "销售送货明细",
        {"销售送货单编号", "商品编号", "商品名称", "条形码", "数量", "单位", "包装规格", "单价", "金额", "备注"},
        deliveries * lines_per_order, [&](long long k) -> std::vector<Value> {
            // Each delivery always gets ten detail rows. Row k belongs to delivery d = k / 10 and
            // maps to line l = d*100 + k%10 of order d*10. Example k = 23: d = 2, l = 203, the
            // fourth line of order 20.
            const long long d = k / lines_per_order;
            const long long l = d * 10 * lines_per_order + k % lines_per_order;
            // When order d*10 is the last order and has fewer than ten lines, l can pass the last
            // line. The goods then comes from the last line, while the quantity still uses the
            // unclipped l.
            const long long g = line_goods(std::min(l, size.order_lines - 1));
            const int c = static_cast<int>(g % 10);
            const double price = goods_price(g);
            return {text(number("SH", d)),
                    text(goods_number(g)),
                    text(std::string(category_names[c]) + "商品" + zero_padded(g + 1, 7)),
                    text(goods_barcode(g)),
                    fixed(line_quantity(l), 5),
                    text("件"),
                    text("标准"),
                    fixed(price, 2),
                    fixed(price * line_quantity(l), 2),
                    text("  ")};
        });
    if (!error.empty()) return {false, error};

    error = write_in_chunks(database, "商品出库",
                            {"出库单编号", "状态", "分仓", "出库日期", "出库类型", "出库对象", "凭证单号", "凭证类型"},
                            deliveries, [&](long long d) -> std::vector<Value> {
                                // The outbound slip is dated three days after its order's day,
                                // taken from main_warehouse and tied to delivery d through 凭证单号.
                                const long day = order_day(first_day, d * 10, size.orders) + 3;
                                return {text(number("CK", d)),  text("待出库"),    text(main_warehouse),
                                        text(date_of_day(day)), text("销售出库"),  text(walk_in_customer_number),
                                        text(number("SH", d)),  text("销售送货单")};
                            });
    if (!error.empty()) return {false, error};

    error = write_in_chunks(
        database, "客户结帐",
        {"客户结帐单编号", "状态", "客户编号", "客户名称", "结帐日期", "应收帐款", "货单编号", "货单状态", "结帐类型"},
        deliveries, [&](long long d) -> std::vector<Value> {
            // The checkout owes its order's total and refers to the delivery of the same index.
            const long day = order_day(first_day, d * 10, size.orders) + 3;
            return {text(number("JZ", d)),       text("待结帐"),         text(walk_in_customer_number),
                    text(walk_in_customer_name), text(date_of_day(day)), fixed(total_of(d * 10), 2),
                    text(number("SH", d)),       text("已处理"),         text("销售商品")};
        });
    if (!error.empty()) return {false, error};

    error = write_in_chunks(database, "客户结帐_skxm", {"客户结帐单编号", "应收款项", "应收金额", "摘要"}, deliveries,
                            [&](long long d) -> std::vector<Value> {
                                // Each checkout gets one receivable item with the same amount, and
                                // its 摘要 names the delivery.
                                return {text(number("JZ", d)), text("销售货款"), fixed(total_of(d * 10), 2),
                                        text("销售送货单编号：" + number("SH", d))};
                            });
    if (!error.empty()) return {false, error};
    // The next numbers must not repeat one written here.
    for (const char* form : {"销售送货", "商品出库", "客户结帐"})
        if (!database.execute("UPDATE [setup_biaodan] SET [流水]=" + database.literal(std::to_string(deliveries + 1)) +
                              " WHERE [表单名称]=" + database.literal(form)))
            return {false, std::string("cannot advance the ") + form + " serial: " + database.last_error()};
    return {};
}

} // namespace db
