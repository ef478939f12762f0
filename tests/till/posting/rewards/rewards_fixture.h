// Member rewards on the shared installed till (tests/support/installed_till_fixture.h):
// its small shop extended by three gift items, goods stock for all six and
// one settled checkout. Each test adds the member, the points rule, the gift
// rules and the gift stock it needs.
#pragma once

#include "common/datetime.h"
#include "common/numbering.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/installed_till_fixture.h"
#include "tests/till/posting/paying.h"
#include "till/checkout/sale_screen.h"

#include <string>
#include <utility>
#include <vector>

namespace rewards_test {

using platform::db::Database;
using testsupport::num;
using testsupport::Row;
using testsupport::Values;

// Builds the member-rewards test world on the shared installed till: SetUp runs the base setup,
// then this class's load_shop, which packs water as 500ml, adds three gift items, stocks all six
// goods at 50 and stores one settled checkout under the two fixed numbers above. Each test then
// seeds members, points rules, gift rules and gift stock through the insert helpers. It builds a
// sale screen, attaches a member and pays through the shared cash-payment routine. The read-back
// helpers query the fixture's connection, summing stock rows and collecting the texts of the
// prompts shown.
inline const char* const checkout_number = "KJ0001";
inline const char* const delivery_number = "SH0001";

// Goods of the shop and the gift items.
using Goods = testsupport::Goods;
// The shop's water, sold here in its 500ml package (G01).
inline constexpr Goods water{"A", "矿泉水", "6901", "YL", "饮料", "500ml", "G01", 2.5};
// References to the shared shop's own goods, so rules and stock keyed on them match the rows the
// base shop loads.
inline constexpr const Goods& crisps = testsupport::shop::crisps;
inline constexpr const Goods& biscuits = testsupport::shop::biscuits;
// Gift items carry no price; Z1 is the item number the short-stock message names, as the
// concurrency test expects.
inline constexpr Goods umbrella{"Z1", "雨伞", "Z1BC", "ZP", "赠品"};
inline constexpr Goods cup{"Z2", "水杯", "Z2BC", "ZP", "赠品"};
inline constexpr Goods towel{"Z3", "毛巾", "Z3BC", "ZP", "赠品"};

// Values are text because they go straight into columns. The defaults give member M001, the number
// member_row reads when given none.
struct MemberSeed {
    std::string number = "M001";
    std::string name = "王芳";
    std::string category = "HY01";
    std::string category_name = "普通会员";
    std::string level = "银卡";
    std::string points = "0";         // 会员积分
    std::string total_points = "0";   // 总积分
    std::string spent = "0";          // 总消费额
    std::string remainder = "0";      // 最新积分后余额
    std::string cashback = "0";       // 返
    std::string credit = "0";         // 信用额度
    std::string restricted;           // 限品种
};

// A gift rule row; the columns naming the sold goods are shop_gift's only.
struct GiftRule {
    // GiftRule{} therefore means one umbrella handed out at the till.
    Goods gift = umbrella;
    std::string quantity = "1";
    // "Y" lets the gift go with the sale at the till; the redemption tests set rules to "N" to
    // leave them to the redemption window.
    std::string front_desk = "Y";
    std::string needs_points;       // 积分兑换
    std::string points = "0";       // 需要积分
    std::string deduct;             // 扣除积分
    std::string level = "银卡";      // member_gift: the level the rule is for
    std::string member;             // member_gift: the one member the rule is for
    std::string member_name;
};

class RewardsFixture : public testsupport::InstalledTillFixture {
protected:
    void SetUp() override {
        InstalledTillFixture::SetUp();
        // The base SetUp's ASSERTs only return from it, so without this check the seeding would
        // run against a failed setup.
        if (HasFatalFailure()) return;
        load_shop();
        keep_books();
    }

    // ---- writing the shop

    void load_shop() {
        // This load_shop hides the base one, so it must call it first and then change the rows it
        // wrote.
        InstalledTillFixture::load_shop();
        const Values packed{{"包装规格", water.spec}, {"规格编号", water.spec_number}};
        ASSERT_TRUE(common::db_update(db, "商品", common::sql_assign(db, "商品", packed),
                                      common::sql_eq(db, "商品编号", water.item)));
        for (const Goods* g : {&umbrella, &cup, &towel}) add_goods(*g);
        // Every item starts with 50 in goods stock; the concurrency test overwrites crisps and
        // umbrella with exactly one per sale so that both end at zero.
        for (const Goods* g : {&water, &crisps, &biscuits, &umbrella, &cup, &towel}) goods_stock(*g, "50");
        // This checkout row is why the concurrency test expects one 客户结帐 row more than the tills
        // it runs.
        insert("客户结帐", {{"客户结帐单编号", checkout_number},
                            {"货单编号", delivery_number},
                            {"货单状态", "已锁定"},
                            {"状态", "已结帐"},
                            {"结帐类型", "销售商品"}});
    }

    void gift_stock(const Goods& g, const std::string& quantity) {
        // Each call inserts another row; gift_stock_of sums the rows, so a second call adds stock
        // rather than replacing it.
        insert("shop_num_zp", {{"商品编号", g.item},
                               {"分仓", db::main_warehouse},
                               {"规格", g.spec},
                               {"条形码", g.barcode},
                               {"单位", "个"},
                               {"数量", quantity}});
    }

    void add_member(const MemberSeed& m) {
        // 消费次数 starts at 4, 兑换次数 at 1 and 减积分 at 0; the concurrency test expects 4 + sales, 1 +
        // sales and 5 per sale from these starts.
        insert("会员", {{"会员编号", m.number},
                        {"会员名称", m.name},
                        {"会员状态", "正常"},
                        {"分类码", m.category},
                        {"分类名称", m.category_name},
                        {"会员等级", m.level},
                        {"会员积分", m.points},
                        {"总积分", m.total_points},
                        {"减积分", "0"},
                        {"总消费额", m.spent},
                        {"最新积分后余额", m.remainder},
                        {"消费次数", "4"},
                        {"兑换次数", "1"},
                        {"返", m.cashback},
                        {"信用额度", m.credit},
                        {"限品种", m.restricted}});
    }

    void points_rule(const std::string& level, const std::string& spend, const std::string& points,
                     const std::string& lowest, const std::string& highest, const std::string& carry,
                     const std::string& category = "HY01", const std::string& category_name = "普通会员") {
        // With spend "1" and points "1", as the concurrency test passes, a 10.00 sale earns 10
        // points, the amount that test expects per sale.
        insert("member_jffs", {{"分类码", category},
                               {"分类名称", category_name},
                               {"会员等级", level},
                               {"消费", spend},
                               {"积分", points},
                               {"最低积分", lowest},
                               {"最高积分", highest},
                               {"积分后余额累加", carry}});
    }

    void member_gift(const GiftRule& r, const std::string& category = "HY01",
                     const std::string& category_name = "普通会员") {
        // 会员编号 stays empty unless r.member is set, giving a rule for the whole level.
        insert("member_gift", {{"分类码", category},
                               {"分类名称", category_name},
                               {"会员编号", r.member},
                               {"会员名称", r.member_name},
                               {"会员等级", r.level},
                               {"赠品编号", r.gift.item},
                               {"赠品名称", r.gift.name},
                               {"分仓", db::main_warehouse},
                               {"规格", r.gift.spec},
                               {"规格编号", r.gift.spec_number},
                               {"条形码", r.gift.barcode},
                               {"数量", r.quantity},
                               {"销售前台兑换", r.front_desk},
                               {"积分兑换", r.needs_points},
                               {"需要积分", r.points},
                               {"扣除积分", r.deduct}});
    }

    // A goods gift rule for a sale line of `sold` sold from the main warehouse.
    void shop_gift(const Goods& sold, const GiftRule& r) { goods_gift_rule(sold, r.gift, r.quantity, r.front_desk); }

    // ---- the sale, as the screen holds it when the cashier pays

    till::SaleScreen sale(const std::vector<std::pair<Goods, double>>& lines, double price = 10) {
        till::SaleScreen screen;
        // The number is read when the screen is built, not when it is paid.
        screen.单据编号 = common::next_document_number(db, "客户结帐");   // the preview of a new sale
        screen.销售日期框1 = common::now_local();
        screen.销售日期 = common::date_text(screen.销售日期框1);
        screen.操作员 = db::cashier_login;
        screen.客户编号 = db::walk_in_customer_number;
        screen.客户名称 = db::walk_in_customer_name;
        screen.分仓 = db::main_warehouse;
        // Each line's amount is price × quantity; {{crisps, 1}} at the default 10 gives 金额 10.00
        // and 合计金额 10.00.
        double total = 0;
        platform::ui::ListModel& grid = screen.销售商品列表框1;
        for (const auto& [g, quantity] : lines) {
            // Rows are keyed by their one-based position in the grid.
            const int row = grid.add_row(std::to_string(grid.row_count() + 1));
            grid.set_cell(row, "商品编号", g.item);
            grid.set_cell(row, "商品名称", g.name);
            grid.set_cell(row, "包装规格", g.spec);
            grid.set_cell(row, "规格编号", g.spec_number);
            grid.set_cell(row, "条形码", g.barcode);
            grid.set_cell(row, "数量", platform::text::number_text(quantity));
            grid.set_cell(row, "单价", platform::text::money_text(price));
            grid.set_cell(row, "金额", platform::text::money_text(price * quantity));
            total += price * quantity;
        }
        screen.合计金额 = platform::text::money_text(total);
        // Setting the receivable to the total is what lets pay_in_cash pay the whole sale.
        screen.payment.receivable_total = screen.合计金额;
        return screen;
    }
    static void attach(till::SaleScreen& screen, const MemberSeed& m) {
        // The member number alone is not enough: the flag marks the member as selected on the
        // screen.
        screen.member_selected = 1;
        screen.会员编号 = m.number;
        screen.会员名称 = m.name;
    }

    // The pay of the whole total in cash, which hands out the rewards with
    // the sale it stores.
    till::PaidSale pay(till::SaleScreen& screen) { return paying::pay_in_cash(screen, db); }

    // A gift grid as the issue routines read it.
    static void add_gift_line(platform::ui::ListModel& grid, const Goods& g, const std::string& quantity) {
        // Unlike the sale grid, gift lines take no row key, and each carries the main warehouse.
        const int row = grid.add_row();
        grid.set_cell(row, "商品编号", g.item);
        grid.set_cell(row, "商品名称", g.name);
        grid.set_cell(row, "数量", quantity);
        grid.set_cell(row, "包装规格", g.spec);
        grid.set_cell(row, "规格编号", g.spec_number);
        grid.set_cell(row, "条形码", g.barcode);
        grid.set_cell(row, "分仓", db::main_warehouse);
    }

    // ---- reading back

    Row member_row(const std::string& number = "M001") {
        return one("select * from [会员] where " + common::sql_eq(db, "会员编号", number));
    }
    std::vector<Row> table(const std::string& name, const std::string& where = "1=1") {
        // `where` is spliced into the SQL as given; ordering by ID returns the rows in insertion
        // order.
        return rows("select * from [" + name + "] where " + where + " order by [ID]");
    }
    std::vector<Row> of_item(const std::string& name, const Goods& g) {
        return table(name, common::sql_eq(db, "商品编号", g.item));
    }
    double gift_stock_of(const Goods& g) {
        // Sums every stock row of the item, so several gift_stock calls add up; an item with no
        // row gives 0.
        double total = 0;
        for (const Row& row : of_item("shop_num_zp", g)) total += num(row.at("数量"));
        return total;
    }
    double goods_stock_of(const Goods& g) {
        double total = 0;
        for (const Row& row : of_item("shop_num_hp", g)) total += num(row.at("数量"));
        return total;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        // Texts only, in the order they were shown; nothing here clears the prompts, so earlier
        // messages stay in the list.
        for (const platform::ui::Shown& shown : prompts.messages()) out.push_back(shown.text);
        return out;
    }
};

} // namespace rewards_test
