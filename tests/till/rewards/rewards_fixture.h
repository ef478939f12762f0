// An installed database with a small shop for member rewards: three goods
// in two categories, three gift items, goods stock for all of them, one
// settled checkout, a program folder signed in as the cashier, message boxes
// through a scripted prompter and the SQL-error dialog as a recorder. Each
// test adds the member, the points rule, the gift rules and the gift stock
// it needs.
#pragma once

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/test_db.h"
#include "till/checkout/sale_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rewards_test {

using platform::db::Database;
using Row = std::map<std::string, std::string>;
using Values = std::vector<std::pair<std::string, std::string>>;

// Every number read back from a row goes through this text-to-number conversion, so fields can be
// compared as doubles.
inline double num(const std::string& text) { return platform::text::to_number(text); }

// `sale()` uses this as the screen's 单据编号, and `load_shop` inserts the settled 客户结帐 row under the
// same number, so a built sale screen refers to a checkout that already exists.
inline const char* const checkout_number = "KJ0001";
inline const char* const delivery_number = "SH0001";

// Goods of the shop: number, name, package spec, spec number, barcode, category.
struct Goods {
    // All seven texts are written verbatim into 商品, the stock rows and the gift rules; an empty
    // spec or spec number is stored as an empty string, not left out.
    const char* item;
    const char* name;
    const char* spec;
    const char* spec_number;
    const char* barcode;
    const char* category;
    const char* category_name;
};
// Only water has a package spec and spec number. The three gift items Z1–Z3 share category ZP, and
// each is also a goods row, so it can be stocked on both the goods and the gift side.
inline const Goods water{"A", "矿泉水", "500ml", "G01", "6901", "YL", "饮料"};
inline const Goods crisps{"B", "薯片", "", "", "6902", "LS", "零食"};
inline const Goods biscuits{"C", "饼干", "", "", "6903", "LS", "零食"};
inline const Goods umbrella{"Z1", "雨伞", "", "", "Z1BC", "ZP", "赠品"};
inline const Goods cup{"Z2", "水杯", "", "", "Z2BC", "ZP", "赠品"};
inline const Goods towel{"Z3", "毛巾", "", "", "Z3BC", "ZP", "赠品"};

// The defaults give member M001, which `member_row()` also reads by default, at 银卡 with zero
// points and spend; `add_member` adds the fixed counts 消费次数 4, 兑换次数 1 and 减积分 0 that are not
// seeded here.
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
    // By default the gift is one umbrella, redeemable at the sale's front desk; empty
    // `needs_points` and `deduct` are written as empty strings.
    Goods gift = umbrella;
    std::string quantity = "1";
    std::string front_desk = "Y";
    std::string needs_points;       // 积分兑换
    std::string points = "0";       // 需要积分
    std::string deduct;             // 扣除积分
    // `member_gift` reads `level`, `member`, `member_name` and the three points fields;
    // `shop_gift` writes none of them.
    std::string level = "银卡";      // member_gift: the level the rule is for
    std::string member;             // member_gift: the one member the rule is for
    std::string member_name;
};

// The database and its files live in the test database's folder, which `SetUp` makes the program
// home for the test's duration.
class RewardsFixture : public ::testing::Test {
protected:
    testsupport::TestDatabase test_db;
    // This binding relies on `test_db` being declared first, so it is built before the reference
    // is taken.
    Database& db = test_db.db();
    platform::ui::ScriptedPrompter prompts;
    // Declared after `prompts` so the scope can hand it over as the active prompter; any message
    // box shown during the test is answered from its script.
    platform::ui::PrompterScope prompter_scope{prompts};
    std::mutex dialogs_mutex;
    // The dialog callback appends here under `dialogs_mutex`; tests read it to assert that no SQL
    // statement failed or to see which one did.
    std::vector<std::string> error_dialogs;   // statements of the SQL-error dialogs shown

    // The order matters: the home must point at the test folder before the lib files are written,
    // the schema must exist before installation data is loaded, and `load_shop` comes last because
    // it inserts into those tables.
    void SetUp() override {
        // Remembered only if set, so `TearDown` restores the old value or unsets the variable
        // entirely.
        if (const char* home = std::getenv("RETAIL_HOME")) previous_home_ = home;
        ::setenv("RETAIL_HOME", test_db.folder().c_str(), 1);
        std::filesystem::create_directories(test_db.folder() + "/lib");
        ASSERT_TRUE(platform::files::create_error_log(test_db.folder() + "/lib/errorlog.dat"));
        common::UserInfoRecord user;
        user.store_name = "城南店";
        user.login_name = db::cashier_login;
        user.role = db::cashier_role;
        ASSERT_TRUE(common::write_current_user(test_db.folder() + "/lib/userinfo.dat", user));
        const db::Result created = db::create_schema(db);
        ASSERT_TRUE(created.ok) << created.error;
        const db::Result loaded = db::load_installation_data(db);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        // The callback captures `this`, so `TearDown` must clear it before the fixture is
        // destroyed.
        common::set_error_dialog_window([this](const std::string&, const std::string& statement) {
            const std::lock_guard<std::mutex> lock(dialogs_mutex);
            error_dialogs.push_back(statement);
        });
        load_shop();
    }

    void TearDown() override {
        // The remembered database is cleared as well, so no later test reaches this fixture's
        // connection.
        common::set_error_dialog_window(nullptr);
        common::set_remembered_database(nullptr);
        if (previous_home_) ::setenv("RETAIL_HOME", previous_home_->c_str(), 1);
        else ::unsetenv("RETAIL_HOME");
    }

    // ---- writing the shop

    void run(const std::string& statement) {
        // An ASSERT inside a void helper ends only the helper, not the test; the failure is still
        // recorded, and the message shows the statement and the database error.
        ASSERT_TRUE(db.execute(statement)) << statement << ": " << db.last_error();
    }
    void insert(const std::string& table, const Values& values) {
        // `sql_values` builds the value list for the named table; on failure the message shows the
        // last statement built, not the arguments.
        ASSERT_TRUE(common::db_insert(db, table, common::sql_values(db, table, values)))
            << common::last_statement() << ": " << db.last_error();
    }

    // Each of the six goods gets 50 units of goods stock (shop_num_hp) but no gift stock
    // (shop_num_zp), so any test that issues gifts must call `gift_stock` itself.
    void load_shop() {
        for (const Goods* g : {&water, &crisps, &biscuits, &umbrella, &cup, &towel}) {
            insert("商品", {{"商品编号", g->item},
                            {"商品名称", g->name},
                            {"单位", "个"},
                            {"包装规格", g->spec},
                            {"规格编号", g->spec_number},
                            {"条形码", g->barcode},
                            {"分类码", g->category},
                            {"分类名称", g->category_name}});
            goods_stock(*g, "50");
        }
        // One settled and locked checkout, the one `sale()` points every screen at.
        insert("客户结帐", {{"客户结帐单编号", checkout_number},
                            {"货单编号", delivery_number},
                            {"货单状态", "已锁定"},
                            {"状态", "已结帐"},
                            {"结帐类型", "销售商品"}});
    }

    // The batch defaults to empty, so a test can split one item's goods stock across several batch
    // rows; `goods_stock_of` then sums them.
    void goods_stock(const Goods& g, const std::string& quantity, const std::string& batch = "") {
        insert("shop_num_hp", {{"商品编号", g.item},
                               {"分仓", db::main_warehouse},
                               {"规格", g.spec},
                               {"条形码", g.barcode},
                               {"产品批号", batch},
                               {"单位", "个"},
                               {"数量", quantity}});
    }
    // Gift stock rows carry no batch column, unlike goods stock.
    void gift_stock(const Goods& g, const std::string& quantity) {
        insert("shop_num_zp", {{"商品编号", g.item},
                               {"分仓", db::main_warehouse},
                               {"规格", g.spec},
                               {"条形码", g.barcode},
                               {"单位", "个"},
                               {"数量", quantity}});
    }

    void add_member(const MemberSeed& m) {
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

    // For example, spend "10", points "1" reads as one point per 10 spent within the level's
    // lowest–highest points band; `carry` fills 积分后余额累加.
    void points_rule(const std::string& level, const std::string& spend, const std::string& points,
                     const std::string& lowest, const std::string& highest, const std::string& carry,
                     const std::string& category = "HY01", const std::string& category_name = "普通会员") {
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
        // Every rule is tied to the main warehouse; an empty `member` leaves the rule to the whole
        // level.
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
    void shop_gift(const Goods& sold, const GiftRule& r) {
        // The rule is keyed by the sold goods' category, number, spec, barcode and warehouse, so
        // it matches only lines of that exact item sold from the main warehouse.
        insert("shop_gift", {{"分类码", sold.category},
                             {"分类名称", sold.category_name},
                             {"商品编号", sold.item},
                             {"商品名称", sold.name},
                             {"商品规格", sold.spec},
                             {"商品规格编号", sold.spec_number},
                             {"商品条码", sold.barcode},
                             {"商品分仓", db::main_warehouse},
                             {"赠品编号", r.gift.item},
                             {"赠品名称", r.gift.name},
                             {"分仓", db::main_warehouse},
                             {"规格", r.gift.spec},
                             {"规格编号", r.gift.spec_number},
                             {"条形码", r.gift.barcode},
                             {"数量", r.quantity},
                             {"销售前台兑换", r.front_desk}});
    }

    // ---- the sale just posted, as the screen holds it

    till::SaleScreen sale(const std::vector<std::pair<Goods, double>>& lines, double price = 10) {
        // Builds only the screen state; nothing is written to the database.
        till::SaleScreen screen;
        screen.单据编号 = checkout_number;
        screen.分仓 = db::main_warehouse;
        double total = 0;
        platform::ui::ListModel& grid = screen.销售商品列表框1;
        for (const auto& [g, quantity] : lines) {
            // The row key is the 1-based line position as text, so the first line is "1", the
            // second "2".
            const int row = grid.add_row(std::to_string(grid.row_count() + 1));
            grid.set_cell(row, "商品编号", g.item);
            grid.set_cell(row, "商品名称", g.name);
            grid.set_cell(row, "包装规格", g.spec);
            grid.set_cell(row, "规格编号", g.spec_number);
            grid.set_cell(row, "条形码", g.barcode);
            grid.set_cell(row, "数量", platform::text::number_text(quantity));
            grid.set_cell(row, "单价", platform::text::money_text(price));
            // For example, three waters at the default price 10 give 金额 30 and add 30 to the
            // total.
            grid.set_cell(row, "金额", platform::text::money_text(price * quantity));
            total += price * quantity;
        }
        screen.合计金额 = platform::text::money_text(total);
        // The receivable equals the goods total, so the pay step expects exactly the sum of the
        // line amounts.
        screen.payment.receivable_total = screen.合计金额;
        return screen;
    }
    static void attach(till::SaleScreen& screen, const MemberSeed& m) {
        // Setting `member_selected` to 1 alongside the number and name marks the sale as a member
        // sale; `sale()` leaves it unset.
        screen.member_selected = 1;
        screen.会员编号 = m.number;
        screen.会员名称 = m.name;
    }

    // A gift grid as the issue routines read it.
    static void add_gift_line(platform::ui::ListModel& grid, const Goods& g, const std::string& quantity) {
        // Unlike `sale()`, the rows get no position key, and the warehouse is always the main one.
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

    std::vector<Row> rows(const std::string& statement) {
        // EXPECT rather than ASSERT, so a failed query is reported while the caller still receives
        // a vector to check.
        std::vector<Row> out;
        platform::db::RecordSet records = db.query(statement);
        EXPECT_TRUE(records.is_open()) << statement << ": " << db.last_error();
        for (bool more = records.first(); more; more = records.next()) {
            Row row;
            // Field indices run from 1 to `field_count()`, and every value is taken as text.
            for (int field = 1; field <= records.field_count(); ++field)
                row[records.field_name(field)] = records.text(field);
            out.push_back(std::move(row));
        }
        return out;
    }
    Row one(const std::string& statement) {
        const std::vector<Row> found = rows(statement);
        // If there are several rows, the first is returned; if there are none, an empty Row is
        // returned, and a later `.at()` on it throws `std::out_of_range`.
        EXPECT_EQ(found.size(), 1u) << statement;
        return found.empty() ? Row{} : found.front();
    }
    Row member_row(const std::string& number = "M001") {
        return one("select * from [会员] where " + common::sql_eq(db, "会员编号", number));
    }
    std::vector<Row> table(const std::string& name, const std::string& where = "1=1") {
        // `where` is spliced in verbatim, and rows come back in ID (insertion) order.
        return rows("select * from [" + name + "] where " + where + " order by [ID]");
    }
    std::vector<Row> of_item(const std::string& name, const Goods& g) {
        return table(name, common::sql_eq(db, "商品编号", g.item));
    }
    // Sums every row of the item regardless of warehouse or spec, so split stock counts as one
    // total.
    double gift_stock_of(const Goods& g) {
        double total = 0;
        for (const Row& row : of_item("shop_num_zp", g)) total += num(row.at("数量"));
        return total;
    }
    double goods_stock_of(const Goods& g) {
        double total = 0;
        for (const Row& row : of_item("shop_num_hp", g)) total += num(row.at("数量"));
        return total;
    }
    // Every numbering serial, of the forms and of their groups.
    std::string serials() {
        std::string text;
        for (const Row& row : rows("select [表单名称],[流水] from setup_biaodan order by [ID]"))
            text += row.at("表单名称") + "=" + row.at("流水") + ";";
        for (const Row& row : rows("select * from setup_biaodan_z order by [ID]"))
            text += row.at("业务名称") + "/" + row.at("分组号") + "=" + row.at("流水") + ";";
        return text;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        // Only the texts of the prompter's messages are kept, in the order they were shown.
        for (const platform::ui::Shown& shown : prompts.messages()) out.push_back(shown.text);
        return out;
    }

private:
    // Empty when the variable was unset before the test.
    std::optional<std::string> previous_home_;
};

} // namespace rewards_test
