/*
 * Fills an installed database with a deterministic demo convenience store. A Loader first builds
 * the goods list in memory: numbers, names, prices, barcodes and the pack table they share. It
 * then writes one group of tables per step through RowWriter and stops at the first step that
 * reports an error; load_demo_shop runs the whole Loader inside one transaction. Every random
 * value comes from one fixed-seed generator drawn in a fixed order, and barcodes and pack numbers
 * come from counters, so the same install day always gives the same rows. Steps rely on earlier
 * ones: gift barcodes are drawn while goods are written, and the gift and member steps reuse them.
 */
#include "db/demo_shop.h"

#include "common/cipher.h"
#include "db/installation_data.h"
#include "db/row_writer.h"
#include "db/setup_items.h"
#include "db/shop_helpers.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <random>

namespace db {

namespace {

// One product line of a category; build_goods expands each into five goods, one per brand or
// origin.
struct Item {
    const char* name;
    const char* pack; // package size of one unit
    const char* unit;
    double price; // per unit, yuan
};

// Besides naming the goods, case_count decides which goods get case rows, and shelf_days decides
// which stock gets batches, batch dates and an older batch.
struct Category {
    const char* code;
    const char* name;
    int case_count;  // units per case; 0 = not sold by the case
    int shelf_days;  // 0 = no batches
    bool by_weight;  // priced per small unit ([折合单位单价]) only
    Item items[6];
};

// Ten categories whose codes become the first two digits of goods numbers. Only 生鲜 is by_weight,
// and only it has the seven-day shelf life that write_stock checks to treat goods as fresh.
const Category categories[] = {
    {"01",
     "饮料",
     24,
     365,
     false,
     {{"矿泉水", "550ml", "瓶", 1.5},
      {"可乐", "330ml", "罐", 3.0},
      {"橙汁", "1L", "瓶", 8.5},
      {"绿茶", "500ml", "瓶", 3.5},
      {"苏打水", "400ml", "瓶", 4.0},
      {"椰汁", "245ml", "罐", 4.5}}},
    {"02",
     "休闲零食",
     20,
     270,
     false,
     {{"薯片", "70g", "袋", 6.5},
      {"苏打饼干", "400g", "袋", 9.9},
      {"香瓜子", "250g", "袋", 8.0},
      {"牛肉干", "100g", "袋", 25.0},
      {"海苔", "30g", "袋", 7.5},
      {"巧克力", "90g", "盒", 12.8}}},
    {"03",
     "粮油调味",
     6,
     540,
     false,
     {{"大米", "5kg", "袋", 32.0},
      {"面粉", "2.5kg", "袋", 15.5},
      {"花生油", "5L", "桶", 79.0},
      {"生抽酱油", "500ml", "瓶", 9.8},
      {"陈醋", "420ml", "瓶", 6.5},
      {"白砂糖", "500g", "袋", 5.8}}},
    {"04",
     "乳制品",
     12,
     180,
     false,
     {{"纯牛奶", "250ml", "盒", 3.2},
      {"酸奶", "200g", "杯", 4.5},
      {"奶粉", "900g", "罐", 168.0},
      {"奶酪棒", "100g", "袋", 18.8},
      {"豆奶", "250ml", "盒", 2.8},
      {"早餐奶", "250ml", "盒", 3.5}}},
    {"05",
     "酒类",
     12,
     720,
     false,
     {{"啤酒", "500ml", "瓶", 4.5},
      {"白酒", "500ml", "瓶", 88.0},
      {"干红葡萄酒", "750ml", "瓶", 68.0},
      {"黄酒", "500ml", "瓶", 15.0},
      {"米酒", "500ml", "瓶", 9.9},
      {"果酒", "375ml", "瓶", 12.0}}},
    {"06",
     "日化用品",
     0,
     0,
     false,
     {{"洗衣粉", "1.5kg", "袋", 19.9},
      {"洗发水", "400ml", "瓶", 32.0},
      {"沐浴露", "750ml", "瓶", 29.9},
      {"牙膏", "120g", "支", 9.9},
      {"香皂", "125g", "块", 4.5},
      {"洗洁精", "1.1kg", "瓶", 12.9}}},
    {"07",
     "冷冻食品",
     10,
     180,
     false,
     {{"水饺", "1kg", "袋", 22.0},
      {"汤圆", "500g", "袋", 12.5},
      {"冰淇淋", "75g", "支", 5.0},
      {"速冻包子", "600g", "袋", 16.8},
      {"鸡翅中", "500g", "袋", 26.0},
      {"鱼丸", "400g", "袋", 14.5}}},
    {"08",
     "文具",
     0,
     0,
     false,
     {{"笔记本", "A5", "本", 5.0},
      {"中性笔", "0.5mm", "支", 2.0},
      {"铅笔", "HB", "支", 1.0},
      {"橡皮擦", "标准", "块", 1.5},
      {"透明胶带", "18mm", "卷", 3.0},
      {"订书机", "12号", "个", 15.0}}},
    {"09",
     "家居百货",
     0,
     0,
     false,
     {{"毛巾", "70×35cm", "条", 15.9},
      {"拖鞋", "42码", "双", 19.9},
      {"衣架", "10只装", "包", 12.0},
      {"保鲜膜", "30m", "卷", 9.9},
      {"垃圾袋", "50只", "卷", 6.5},
      {"收纳盒", "中号", "个", 25.0}}},
    {"10",
     "生鲜",
     0,
     7,
     true,
     {{"苹果", "散装", "kg", 8.8},
      {"香蕉", "散装", "kg", 5.6},
      {"鸡蛋", "散装", "kg", 11.0},
      {"五花肉", "散装", "kg", 28.0},
      {"大白菜", "散装", "kg", 2.2},
      {"土豆", "散装", "kg", 3.5}}},
};

// Indexed by the brand position b in build_goods. brands name ordinary goods, origins name
// by-weight goods, and brand_factor scales the item price in both cases.
const char* const brands[] = {"惠民", "康源", "金穗", "福满", "清泉"};
const char* const origins[] = {"山东", "海南", "本地", "有机", "精选"};
const double brand_factor[] = {1.0, 1.1, 0.9, 1.25, 0.95};

// A gift item; it is written as a goods row of category 11 and also gets its own stock and rule
// rows.
struct Gift {
    const char* number;
    const char* name;
    const char* pack;
    const char* unit;
    double price;
};

const Gift gifts[] = {
    {"110001", "环保购物袋", "中号", "个", 2.0}, {"110002", "抽纸小包", "10抽", "包", 1.5},
    {"110003", "钥匙扣", "单个", "个", 3.0},     {"110004", "保温杯", "350ml", "个", 39.0},
    {"110005", "雨伞", "折叠", "把", 25.0},
};

// A member category's level bands: lifetime points from low to high, both included.
struct Level {
    const char* name;
    double low, high;
    // Discount written to a member's 常扣 when their lifetime points fall in this band.
    double regular_rate;
};
struct MemberCategory {
    const char* code;
    const char* name;
    // write_members turns points back into total spend as points / points_per_step *
    // spend_per_step.
    double spend_per_step;
    double points_per_step;
    // Non-empty only for HY01. A non-empty value gives its members a random 最新积分后余额; otherwise
    // that column is 0.
    const char* carry_remainder;
    Level levels[3];
};
const MemberCategory member_categories[] = {
    {"HY01",
     "普通会员",
     10,
     1,
     "Y",
     {{"普通会员", 0, 999.99999, 1.0}, {"银卡会员", 1000, 4999.99999, 0.98}, {"金卡会员", 5000, 99999999, 0.95}}},
    {"HY02",
     "VIP会员",
     10,
     2,
     "",
     {{"银卡会员", 0, 1999.99999, 0.95}, {"金卡会员", 2000, 9999.99999, 0.92}, {"钻石会员", 10000, 99999999, 0.9}}},
};

const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙"};
const char* const given_names[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊",   "军",   "洋",
                                   "勇", "艳", "杰", "娟", "涛", "明", "超", "秀英", "桂英", "建华"};

// Gift stock dates, member expiry and modification dates are counted from this fixed day; only the
// stock batches follow install_day.
const long today = days_from_civil(2025, 6, 1); // the demo's "now"
const char* const demo_stamp = "202506010000";  // pick-list item numbers

// Rounds half up at the given number of decimals. Example: 花生油 at 79.0 with brand factor 1.25 is
// 98.75, and floor(987.5 + 0.5) / 10 gives 98.8.
double round_to(double v, int decimals) {
    double f = std::pow(10.0, decimals);
    return std::floor(v * f + 0.5) / f;
}

// A case row is a copy of its unit row with unit 箱, a larger factor and its own pack, price and
// barcode, but it keeps the same index.
struct GoodsRow {
    std::string number, name, barcode, unit, small_unit, pack, pack_number;
    const Category* category;
    int factor;        // small units per package
    double price;      // package price ([单价]); per small unit for goods sold by weight
    int index;         // goods index within the shop
};

class Loader {
public:
    // The generator gets a constant seed, so each Loader draws the same sequence. The rows stay
    // the same only while pick is called in the same order.
    Loader(platform::db::Database& db, long install_day) : db_(db), install_day_(install_day), rng_(20250601u) {}

    // Builds the goods in memory, then runs each write step in turn and returns the first
    // non-empty error, so later steps do not run. The order matters: write_goods draws the gift
    // barcodes that write_gifts and write_members read, and build_goods must register every pack
    // before write_packs.
    std::string run() {
        build_goods();
        for (auto step : {&Loader::write_packs, &Loader::write_goods, &Loader::write_costs, &Loader::write_stock,
                          &Loader::write_workshop_stock, &Loader::write_gifts, &Loader::write_members,
                          &Loader::write_people, &Loader::write_settings}) {
            std::string error = (this->*step)();
            if (!error.empty()) return error;
        }
        return {};
    }

private:
    platform::db::Database& db_;
    long install_day_; // the stock's batches are dated back from it
    std::mt19937 rng_;
    std::vector<GoodsRow> goods_;
    std::map<std::string, std::string> pack_numbers_; // pack name -> number
    struct Pack {
        std::string number, name, unit, package_unit;
        int count;
    };
    std::vector<Pack> packs_;
    // The counter behind next_barcode. Goods, cases and gifts all draw from it, so each barcode
    // gets its own serial.
    long long barcode_serial_ = 0;
    std::map<std::string, std::string> gift_barcodes_; // gift goods number -> barcode

    // Returns a value in 0..n-1 by taking the generator output modulo n; n must be positive.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    // Returns the number of a pack name already registered. Otherwise it registers the name under
    // GG plus a three-digit running count, the first being GG001. Lookup uses the name alone, so a
    // later pack with the same name keeps the unit and count of the first one.
    std::string pack_number(const std::string& name, const std::string& unit, const std::string& package_unit,
                            int count) {
        auto found = pack_numbers_.find(name);
        if (found != pack_numbers_.end()) return found->second;
        std::string number = "GG" + zero_padded(static_cast<long long>(packs_.size()) + 1, 3);
        pack_numbers_[name] = number;
        packs_.push_back({number, name, unit, package_unit, count});
        return number;
    }

    // Serial 1 gives the twelve digits 692000000001, which are passed to ean13; the serial goes up
    // on every call.
    std::string next_barcode() { return ean13("692000" + zero_padded(++barcode_serial_, 6)); }

    // Ten categories times five brands times six items give 300 unit goods, indexed 0 to 299. The
    // six categories with a case_count add a case row for the first two brands, 72 more rows. Gift
    // packs are registered last, so their pack rows are written too.
    void build_goods() {
        int index = 0;
        for (const auto& c : categories) {
            for (int b = 0; b < 5; ++b) {
                for (int i = 0; i < 6; ++i) {
                    const Item& item = c.items[i];
                    GoodsRow g;
                    g.category = &c;
                    g.index = index++;
                    // The number is the category code, brand and item, two digits each: the second
                    // item of brand 1 in category 01 is 010102.
                    g.number = std::string(c.code) + zero_padded(b + 1, 2) + zero_padded(i + 1, 2);
                    g.name = std::string(c.by_weight ? origins[b] : brands[b]) + item.name;
                    g.unit = g.small_unit = item.unit;
                    g.pack = item.pack;
                    g.factor = 1;
                    g.price = round_to(item.price * brand_factor[b], 1);
                    g.pack_number = pack_number(g.pack, item.unit, item.unit, 1);
                    g.barcode = next_barcode();
                    goods_.push_back(g);
                    // The first two brands are also sold by the case.
                    if (c.case_count > 0 && b < 2) {
                        GoodsRow box = g;
                        box.unit = "箱";
                        box.factor = c.case_count;
                        box.pack = std::string(item.pack) + "×" + std::to_string(c.case_count);
                        box.pack_number = pack_number(box.pack, item.unit, "箱", c.case_count);
                        // A case costs 95 % of its units. Example: water at 1.5 in cases of 24
                        // gives 1.5 × 24 × 0.95 = 34.2.
                        box.price = round_to(g.price * c.case_count * 0.95, 1);
                        box.barcode = next_barcode();
                        goods_.push_back(box);
                    }
                }
            }
        }
        for (const auto& gift : gifts) pack_number(gift.pack, gift.unit, gift.unit, 1);
    }

    std::string write_packs() {
        RowWriter w(db_, "规格", {"规格编号", "规格名称", "数量", "单位", "包装单位"});
        for (const auto& s : packs_)
            w.add({text(s.number), text(s.name), fixed(s.count, 5), text(s.unit), text(s.package_unit)});
        return w.flush() ? "" : w.error();
    }

    std::string write_goods() {
        RowWriter w(db_, "商品",
                    {"商品编号", "商品名称", "条形码", "单位", "小单位", "小单位数量", "包装规格", "规格编号", "分类码",
                     "分类名称", "单价", "折合单位单价", "折扣", "最低库限"});
        for (const auto& g : goods_) {
            const Category& c = *g.category;
            // Frozen goods of the first brand are on promotion.
            double rate = (std::string(c.code) == "07" && g.number.substr(2, 2) == "01") ? 0.9 : 1.0;
            // Goods sold by weight carry only the price per small unit; the
            // till derives [单价] from it on the first sale.
            Value price = c.by_weight ? null_value() : fixed(g.price, 2);
            // Case goods get the price of a single unit to three decimals, so 34.2 / 24 = 1.425.
            // Unit goods repeat their own price.
            Value small_price = c.by_weight ? fixed(g.price, 2) : fixed(g.price / g.factor, 3);
            // The last column is the minimum stock: 2 for cases, 5 for goods sold by weight and 10
            // for the rest.
            w.add({text(g.number), text(g.name), text(g.barcode), text(g.unit), text(g.small_unit), fixed(g.factor, 5),
                   text(g.pack), text(g.pack_number), text(c.code), text(c.name), price, small_price, fixed(rate, 5),
                   fixed(g.factor > 1 ? 2 : (c.by_weight ? 5 : 10), 5)});
        }
        // Gifts are also written as goods of category 11. Their barcodes are drawn here and kept
        // in gift_barcodes_, so the gift and member steps must run after this one.
        for (const auto& gift : gifts)
            w.add({text(gift.number), text(gift.name), text(gift_barcodes_[gift.number] = next_barcode()),
                   text(gift.unit), text(gift.unit), fixed(1, 5), text(gift.pack), text(pack_numbers_[gift.pack]),
                   text("11"), text("赠品"), fixed(gift.price, 2), fixed(gift.price, 3), fixed(1, 5), fixed(0, 5)});
        return w.flush() ? "" : w.error();
    }

    // Reads through operator[], so a number with no barcode yet gives an empty text and adds an
    // empty entry.
    std::string gift_barcode(const std::string& number) { return gift_barcodes_[number]; }

    std::string write_costs() {
        RowWriter w(db_, "cost_shop", {"商品编号", "规格", "条形码", "公共报价", "商品成本"});
        for (const auto& g : goods_)
            w.add({text(g.number), text(g.pack), text(g.barcode), null_value(), fixed(g.price * 0.75, 3)});
        return w.flush() ? "" : w.error();
    }

    std::string write_stock() {
        RowWriter w(db_, "shop_num_hp",
                    {"商品编号", "分仓", "规格", "条形码", "产品批号", "型号", "颜色", "规格编号", "单位", "单位重量",
                     "数量", "生产日期", "有效期至", "最新入库日期", "最新出库日期", "最新盘点日期", "单价",
                     "每单位重量", "单位重量单价"});
        // Batch and production and expiry dates are filled only for categories with a shelf life.
        // The batch is P plus characters 0–3, 5–6 and 8–9 of the production date's text. The
        // latest receipt is dated two days after production.
        auto row = [&](const GoodsRow& g, const char* warehouse, long produced, double quantity) {
            const Category& c = *g.category;
            bool batched = c.shelf_days > 0;
            std::string batch = batched ? "P" + date_of_day(produced).substr(0, 4) +
                                              date_of_day(produced).substr(5, 2) + date_of_day(produced).substr(8, 2)
                                        : "";
            w.add({text(g.number), text(warehouse), text(g.pack), text(g.barcode), text(batch), text(""), text(""),
                   text(g.pack_number), text(g.unit), fixed(g.factor, 5), fixed(quantity, 5),
                   batched ? text(date_of_day(produced)) : null_value(),
                   batched ? text(date_of_day(produced + c.shelf_days)) : null_value(), text(date_of_day(produced + 2)),
                   null_value(), null_value(), null_value(), null_value(), null_value()});
        };
        // The stock on hand was delivered in the days before the shop was
        // installed: every batch is still within its shelf life that day,
        // whenever that is (the goods sell from the first day).
        for (const auto& g : goods_) {
            const Category& c = *g.category;
            // Fresh goods are delivered every other day; the rest in months.
            long age = c.shelf_days == 7 ? 1 + pick(3) : 20 + pick(60);
            // Cases get 5–24, goods by weight 20–79 and other unit goods 30–199.
            double quantity = g.factor > 1 ? 5 + pick(20) : (c.by_weight ? 20 + pick(60) : 30 + pick(170));
            // This hits unit goods with index 5, 42, 79 and so on; their row is still written,
            // with quantity 0.
            if (g.index % 37 == 5 && g.factor == 1) quantity = 0; // sold out in the main warehouse
            row(g, main_warehouse, install_day_ - age, quantity);
            // Only unit goods with an even index get an older batch or a store-warehouse row; case
            // rows never do.
            if (c.shelf_days > 0 && g.factor == 1 && g.index % 2 == 0) // an older batch still on hand
                row(g, main_warehouse, install_day_ - age - (c.shelf_days == 7 ? 2 : 45), 3 + pick(10));
            if (g.factor == 1 && g.index % 2 == 0) row(g, store_warehouse, install_day_ - age, 5 + pick(40));
        }
        return w.flush() ? "" : w.error();
    }

    std::string write_workshop_stock() {
        RowWriter w(db_, "shop_num_hp_cj",
                    {"商品编号", "车间", "规格", "条形码", "产品批号", "商品名称", "净数量", "净单位"});
        // The string comparison on the brand digits keeps 01 and 02, so only by-weight goods of
        // the first two origins qualify: twelve rows of 10–79 kg.
        for (const auto& g : goods_)
            if (g.category->by_weight && g.number.substr(2, 2) <= "02")
                w.add({text(g.number), text("加工车间"), text(g.pack), text(g.barcode), text(""), text(g.name),
                       fixed(10 + pick(70), 5), text("kg")});
        return w.flush() ? "" : w.error();
    }

    // Matches on number and factor; when no row matches, it falls back to the first goods row.
    const GoodsRow& goods(const std::string& number, int factor = 1) {
        for (const auto& g : goods_)
            if (g.number == number && g.factor == factor) return g;
        return goods_.front();
    }

    std::string write_gifts() {
        RowWriter stock(db_, "shop_num_zp",
                        {"商品编号", "分仓", "规格", "条形码", "产品批号", "规格编号", "单位", "单位重量", "数量",
                         "最新入库日期", "最新出库日期", "最新盘点日期"});
        // A gift handed out leaves the goods stock as well as the gift
        // stock: each gift item holds as many on the goods shelf, so that a
        // shop that forbids negative stock hands its gifts out.
        RowWriter goods_stock(
            db_, "shop_num_hp",
            {"商品编号", "分仓", "规格", "条形码", "产品批号", "规格编号", "单位", "单位重量", "数量", "最新入库日期"});
        for (const auto& gift : gifts) {
            // Drawn once per gift and used in both tables, so the gift stock and the goods stock
            // hold the same count.
            const Value quantity = fixed(100 + pick(400), 5);
            stock.add({text(gift.number), text(main_warehouse), text(gift.pack), text(gift_barcode(gift.number)),
                       text(""), text(pack_numbers_[gift.pack]), text(gift.unit), fixed(1, 5), quantity,
                       text(date_of_day(today - 10)), null_value(), null_value()});
            goods_stock.add({text(gift.number), text(main_warehouse), text(gift.pack), text(gift_barcode(gift.number)),
                             text(""), text(pack_numbers_[gift.pack]), text(gift.unit), fixed(1, 5), quantity,
                             text(date_of_day(today - 10))});
        }
        if (!stock.flush()) return stock.error();
        if (!goods_stock.flush()) return goods_stock.error();

        RowWriter rules(db_, "member_gift",
                        {"分类码", "分类名称", "会员编号", "会员名称", "会员等级", "赠品编号", "赠品名称", "分仓",
                         "规格", "规格编号", "条形码", "数量", "销售前台兑换", "积分兑换", "需要积分", "扣除积分"});
        // A points cost above zero sets both 积分兑换 and 扣除积分 to Y; zero leaves both empty.
        auto member_rule = [&](const MemberCategory& mc, const char* member, const char* member_name, const char* level,
                               const Gift& gift, double quantity, const char* at_till, double points) {
            bool costs_points = points > 0;
            rules.add({text(mc.code), text(mc.name), text(member), text(member_name), text(level), text(gift.number),
                       text(gift.name), text(main_warehouse), text(gift.pack), text(pack_numbers_[gift.pack]),
                       text(gift_barcode(gift.number)), fixed(quantity, 5), text(at_till),
                       text(costs_points ? "Y" : ""), fixed(points, 5), text(costs_points ? "Y" : "")});
        };
        const auto& normal = member_categories[0];
        const auto& vip = member_categories[1];
        // These rules leave the member number and name empty, unlike the single-member rule that
        // write_members adds.
        member_rule(normal, "", "", "银卡会员", gifts[0], 1, "Y", 0);
        member_rule(normal, "", "", "金卡会员", gifts[1], 2, "Y", 0);
        member_rule(vip, "", "", "金卡会员", gifts[3], 1, "", 500);
        member_rule(vip, "", "", "钻石会员", gifts[4], 1, "Y", 300);
        if (!rules.flush()) return rules.error();

        RowWriter goods_rules(db_, "shop_gift",
                              {"分类码", "分类名称", "商品编号", "商品名称", "商品规格", "商品规格编号", "商品条码",
                               "商品分仓", "赠品编号", "赠品名称", "分仓", "规格", "规格编号", "条形码", "数量",
                               "销售前台兑换"});
        auto goods_rule = [&](const GoodsRow& g, const Gift& gift, double quantity, const char* at_till) {
            goods_rules.add({text(g.category->code), text(g.category->name), text(g.number), text(g.name), text(g.pack),
                             text(g.pack_number), text(g.barcode), text(main_warehouse), text(gift.number),
                             text(gift.name), text(main_warehouse), text(gift.pack), text(pack_numbers_[gift.pack]),
                             text(gift_barcode(gift.number)), fixed(quantity, 5), text(at_till)});
        };
        goods_rule(goods("010102", 24), gifts[1], 1, "Y"); // a case of cola
        goods_rule(goods("030103"), gifts[0], 1, "Y");     // peanut oil
        goods_rule(goods("050202"), gifts[2], 1, "");      // spirits, handed out at the counter
        return goods_rules.flush() ? "" : goods_rules.error();
    }

    std::string write_members() {
        RowWriter bands(db_, "member_jffs",
                        {"分类码", "分类名称", "会员等级", "消费", "积分", "最低积分", "最高积分", "积分后余额累加"});
        // Two categories with three levels each give six band rows.
        for (const auto& mc : member_categories)
            for (const auto& level : mc.levels)
                bands.add({text(mc.code), text(mc.name), text(level.name), fixed(mc.spend_per_step, 2),
                           fixed(mc.points_per_step, 5), fixed(level.low, 5), fixed(level.high, 5),
                           text(mc.carry_remainder)});
        if (!bands.flush()) return bands.error();

        RowWriter w(db_, "会员",
                    {"会员编号", "会员名称", "会员状态", "使用期限", "截止日期", "会员密码", "分类码",
                     "分类名称", "会员等级", "会员积分", "总积分",   "减积分",   "总消费额", "最新积分后余额",
                     "消费次数", "兑换次数", "常扣",     "促扣",     "限品种",   "返",       "信用额度",
                     "帐户金额", "修改日期", "备注"});
        // Members with a password store it as hex text encrypted with this key.
        const std::string key = common::text_cipher_key();
        std::string special_number, special_name, special_level;
        // Sixty members. Every fourth one (m = 0, 4, 8, …) is VIP, 15 in all; the other 45 are
        // normal members.
        for (int m = 0; m < 60; ++m) {
            const MemberCategory& mc = member_categories[m % 4 == 0 ? 1 : 0];
            std::string number = "8800" + zero_padded(m + 1, 4);
            std::string name = std::string(surnames[pick(12)]) + given_names[pick(20)];
            // Lifetime points are whole numbers. Members with m divisible by 6 spent up to 100 of
            // them on gifts, which lowers 会员积分 but not 总积分.
            double total = pick(m % 4 == 0 ? 12000 : 6000);
            double spent_on_gifts = m % 6 == 0 ? std::min(total, 100.0) : 0;
            // Takes the band that holds the points, or the lowest band when none does. Example: a
            // normal member with 4500 points falls in 1000–4999.99999 and becomes 银卡会员 at rate
            // 0.98.
            const Level* level = &mc.levels[0];
            for (const auto& l : mc.levels)
                if (total >= l.low && total <= l.high) level = &l;
            double rate = level->regular_rate;
            // Members with m = 3, 13, 23, … get a promotion rate of at most 0.88.
            double promotion = m % 10 == 3 ? std::min(rate, 0.88) : rate;
            bool cash_back = m % 8 == 0;
            // Members with m = 1, 6, 11, … have an expiry date. For m = 6 it lies 30 days before
            // today; for the rest it lies 900 days after.
            bool expires = m % 5 == 1;
            // A braced list evaluates its elements left to right, so the picks inside it draw in a
            // fixed order, and the carry pick is drawn only for HY01 members. Total spend turns
            // points back into money: 500 VIP points give 500 / 2 × 10 = 2500, plus 0–9.
            w.add({text(number),
                   text(name),
                   text(m == 13 ? "锁定" : "正常"),
                   text(expires ? "Y" : ""),
                   expires ? text(date_of_day(m == 6 ? today - 30 : today + 900)) : null_value(),
                   text(m % 4 == 1 ? common::rc4_encrypt_hex("8888", key) : ""),
                   text(mc.code),
                   text(mc.name),
                   text(level->name),
                   fixed(total - spent_on_gifts, 5),
                   fixed(total, 5),
                   fixed(spent_on_gifts, 5),
                   fixed(total / mc.points_per_step * mc.spend_per_step + pick(10), 2),
                   fixed(*mc.carry_remainder ? pick(1000) / 100.0 : 0, 2),
                   whole(1 + pick(80)),
                   whole(spent_on_gifts > 0 ? 1 : 0),
                   fixed(rate, 5),
                   fixed(promotion, 5),
                   text(m % 7 == 2 ? "04" : ""),
                   fixed(cash_back ? 2 : 0, 2),
                   fixed(cash_back ? 100 : 0, 2),
                   fixed(m % 3 == 0 ? pick(50000) / 100.0 : 0, 2),
                   text(date_of_day(today - pick(200))),
                   text("")});
            // Member 0 is always VIP because 0 % 4 == 0, so the rule below pairs it with the
            // category it really has.
            if (m == 0) {
                special_number = number;
                special_name = name;
                special_level = level->name;
            }
        }
        if (!w.flush()) return w.error();

        // One rule written for a single member.
        RowWriter rule(db_, "member_gift",
                       {"分类码", "分类名称", "会员编号", "会员名称", "会员等级", "赠品编号", "赠品名称", "分仓",
                        "规格", "规格编号", "条形码", "数量", "销售前台兑换", "积分兑换", "需要积分", "扣除积分"});
        const Gift& gift = gifts[2];
        const auto& vip = member_categories[1];
        rule.add({text(vip.code), text(vip.name), text(special_number), text(special_name), text(special_level),
                  text(gift.number), text(gift.name), text(main_warehouse), text(gift.pack),
                  text(pack_numbers_[gift.pack]), text(gift_barcode(gift.number)), fixed(1, 5), text("Y"), text(""),
                  fixed(0, 5), text("")});
        return rule.flush() ? "" : rule.error();
    }

    std::string write_people() {
        struct Person {
            const char* table;
            const char* number;
            const char* name;
        };
        const Person people[] = {
            {"员工", "E001", cashier_login},
            {"员工", "E002", "刘洋"},
            {"员工", "E003", "陈静"},
            {"员工", "E004", "杨帆"},
            {"业务员", "Y001", "张伟"},
            {"业务员", "Y002", "李娜"},
            {"业务员", "Y003", "王强"},
            {"联系人", "L001", "赵敏"},
            {"联系人", "L002", "孙丽"},
            {"供应商", "G001", "华润饮品有限公司"},
            {"供应商", "G002", "金穗粮油有限公司"},
            {"供应商", "G003", "洁美日化有限公司"},
        };
        // Each person gets its own RowWriter for the table named in its row, with columns made of
        // that name plus 编号 and 名称. The first failure ends the step.
        for (const auto& p : people) {
            std::string t = p.table;
            RowWriter w(db_, t, {t + "编号", t + "名称"});
            w.add({text(p.number), text(p.name)});
            if (!w.flush()) return w.error();
        }

        RowWriter customers(db_, "客户",
                            {"客户编号", "客户名称", "地址1", "地址2", "地址3", "电话1", "联系人1", "传真1", "业务员",
                             "客户说明", "累计信用额度", "当月信用额度"});
        struct Customer {
            const char* number;
            const char* name;
            const char* address;
            const char* phone;
            const char* contact;
            const char* salesperson;
            double credit;
        };
        const Customer list[] = {
            {"KH0001", "阳光幼儿园", "幸福路12号", "0531-88001001", "赵敏", "张伟", 5000},
            {"KH0002", "东方机械厂食堂", "工业园区3号", "0531-88001002", "孙丽", "张伟", 20000},
            {"KH0003", "绿洲物业管理处", "绿洲小区物业楼", "0531-88001003", "周杰", "李娜", 3000},
            {"KH0004", "新华书店", "文化路8号", "0531-88001004", "吴芳", "李娜", 0},
            {"KH0005", "城南社区服务中心", "城南街道56号", "0531-88001005", "郑强", "王强", 8000},
        };
        // The monthly credit is a quarter of the total credit: 20000 gives 5000.
        for (const auto& c : list)
            customers.add({text(c.number), text(c.name), text(c.address), text(""), text(""), text(c.phone),
                           text(c.contact), text(""), text(c.salesperson), text(""), fixed(c.credit, 2),
                           fixed(c.credit / 4, 2)});
        return customers.flush() ? "" : customers.error();
    }

    std::string write_settings() {
        // Each add writes one pick-list item of a kind, with its short code as the last argument.
        SetupItemWriter items(db_, "DM", demo_stamp);
        items.add("商品分仓", store_warehouse, "MDC");
        items.add("业务员", "张伟", "ZW");
        items.add("业务员", "李娜", "LN");
        items.add("业务员", "王强", "WQ");
        items.add("营业员", "刘洋", "LY");
        items.add("营业员", "陈静", "CJ");
        items.add("营业员", "杨帆", "YF");
        items.add("销售组", "一组", "YZ");
        items.add("销售组", "二组", "EZ");
        items.add("颜色", "红色", "HS");
        items.add("颜色", "黑色", "HS");
        items.add("颜色", "白色", "BS");
        items.add("颜色", "蓝色", "LS");
        if (!items.flush()) return items.error();

        // Deletes any earlier 企业名称 row before inserting, so only this value remains.
        if (!db_.execute("DELETE FROM [system_info] WHERE [项目]=" + db_.literal("企业名称")))
            return "cannot write the store name: " + db_.last_error();
        RowWriter info(db_, "system_info", {"项目", "项目值"});
        info.add({text("企业名称"), text("惠民便利超市")});
        return info.flush() ? "" : info.error();
    }
};

} // namespace

// Uses POSIX localtime_r. tm_year counts from 1900 and tm_mon from 0, hence the two adjustments.
long local_day_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Each call builds a new Loader, which restarts the generator and the counters, so two calls with
// the same day write the same rows. The Loader's error text goes back through the lambda to
// run_in_transaction.
Result load_demo_shop(platform::db::Database& database, long install_day) {
    return run_in_transaction(database, [&] { return Loader(database, install_day).run(); });
}

Result load_demo_shop(platform::db::Database& database) { return load_demo_shop(database, local_day_today()); }

} // namespace db
