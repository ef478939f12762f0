// Product maintenance records: what each save and repair state stores, the
// parts leaving the stock only when the customer picked the goods up, the
// refusals that write nothing, and two clerks confirming one pick-up at once.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/maintenance/maintenance_fixture.h"
#include "tests/support/at_once.h"

#include "common/grid_loader.h"
#include "tests/support/kept_messages.h"
#include "tests/support/write_faults.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

namespace maintenance_test {
namespace {

using common::post_mode;
using common::save_mode;
using saleslib::posting_posted;
using saleslib::posting_refused;
using saleslib::posting_saved;

class MaintenancePostingTest : public MaintenanceFixture {};

// Only a confirmed pick-up moves stock; every save stores the record and
// its parts under a reserved number with the cost of the parts.
TEST_F(MaintenancePostingTest, OnlyAConfirmedPickUpTakesThePartsOutOfStock) {
    struct Case {
        common::PostingMode mode;
        const char* repair_state;
        saleslib::PostingResult result;
        const char* stored_status;
        bool moves;
    };
    const Case cases[] = {
        {save_mode, "待维修", posting_saved, "未确认", false},
        {save_mode, "客户取件", posting_saved, "未确认", false},
        {post_mode, "维修中", posting_posted, "已确认", false},
        {post_mode, "已修好", posting_posted, "已确认", false},
        {post_mode, "客户取件", posting_posted, "已锁定", true},
    };
    const std::string water_row = stock_row(shop::water, "5");
    const std::string crisps_row = stock_row(shop::crisps, "0", "分仓二");
    const auto chooser = rows_by_goods({{"A", water_row}, {"B", crisps_row}});
    double water = 5, crisps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repair_state + std::string(c.mode == post_mode ? " post" : " save"));
        const platform::ui::ListModel lines = parts({{&shop::water, "2", "15.5"}, {&shop::crisps, "1", "3"}});
        saleslib::MaintenanceRecord r = record(c.repair_state);
        const std::string ledger_before = std::to_string(count("jcb_shop_hp"));
        const saleslib::MaintenancePlan plan = saleslib::plan_product_maintenance(db, r, lines, c.mode, chooser);
        ASSERT_EQ(saleslib::save_product_maintenance(db, r, lines, c.mode, plan), c.result);
        EXPECT_TRUE(r.document_saved);
        EXPECT_EQ(r.维修编号.rfind("WX", 0), 0u) << r.维修编号;
        const Row stored = stored_record(r.维修编号);
        EXPECT_EQ(stored.at("状态"), c.stored_status);
        EXPECT_EQ(r.状态, c.stored_status);
        EXPECT_EQ(stored.at("维修状态"), c.repair_state);
        EXPECT_DOUBLE_EQ(testsupport::num(stored.at("维修费用")), 34.0);
        EXPECT_EQ(rows_where("list_hpwx_grd", "维修编号", r.维修编号).size(), 2u);
        if (c.moves) {
            water -= 2;
            crisps -= 1;  // below zero: a repair may take a part the books do not show
        }
        EXPECT_DOUBLE_EQ(stock_of(water_row), water);
        EXPECT_DOUBLE_EQ(stock_of(crisps_row), crisps);
        const std::vector<Row> ledger = rows_where("jcb_shop_hp", "流水号", r.维修编号);
        ASSERT_EQ(ledger.size(), c.moves ? 2u : 0u) << ledger_before;
        if (c.moves) {
            EXPECT_EQ(ledger[0].at("摘要"), "维护出库K001");
            EXPECT_EQ(ledger[1].at("分仓"), "分仓二");
            EXPECT_DOUBLE_EQ(testsupport::num(ledger[1].at("出库数量")), 1);
        }
        EXPECT_EQ(shown_messages().back(), saleslib::maintenance_done_message);
    }
    EXPECT_EQ(count("list_hpwx"), 5);
    EXPECT_EQ(count("shop_num_hp"), 2);
}

// A stored record saved again is updated under its number; confirming its
// pick-up later moves the parts of the grid as it then stands.
TEST_F(MaintenancePostingTest, AStoredRecordIsUpdatedThenLockedByItsPickUp) {
    const std::string water_row = stock_row(shop::water, "5");
    const platform::ui::ListModel lines = parts({{&shop::water, "2", "15.5"}});
    saleslib::MaintenanceRecord r = record("待维修");
    ASSERT_EQ(saleslib::save_product_maintenance(db, r, lines, save_mode), posting_saved);
    const std::string number = r.维修编号;
    const std::string serials_after_first = serials();

    r.维修状态 = saleslib::picked_up_state;
    r.维修说明 = "换电池";
    const platform::ui::ListModel more = parts({{&shop::water, "3", "15.5"}});
    const auto plan = saleslib::plan_product_maintenance(db, r, more, post_mode, rows_by_goods({{"A", water_row}}));
    ASSERT_EQ(saleslib::save_product_maintenance(db, r, more, post_mode, plan), posting_posted);
    EXPECT_EQ(r.维修编号, number);
    EXPECT_EQ(serials(), serials_after_first);
    EXPECT_EQ(count("list_hpwx"), 1);
    const Row stored = stored_record(number);
    EXPECT_EQ(stored.at("状态"), "已锁定");
    EXPECT_EQ(stored.at("维修说明"), "换电池");
    EXPECT_DOUBLE_EQ(testsupport::num(stored.at("维修费用")), 46.5);
    EXPECT_EQ(rows_where("list_hpwx_grd", "维修编号", number).size(), 1u);
    EXPECT_DOUBLE_EQ(stock_of(water_row), 2);

    // Locked: nothing more is written, not even the same save again.
    const std::string before = number + std::to_string(count("jcb_shop_hp"));
    EXPECT_EQ(saleslib::save_product_maintenance(db, r, more, post_mode, plan), posting_refused);
    EXPECT_EQ(shown_messages().back(), saleslib::maintenance_locked_message);
    EXPECT_DOUBLE_EQ(stock_of(water_row), 2);
}

// A customer or product typed as free text is stored with the text as both
// number and name; neither at all is refused with nothing written.
TEST_F(MaintenancePostingTest, FreeTextCustomerAndProductAreStoredAsNumberAndName) {
    saleslib::MaintenanceRecord r = record("待维修");
    r.客户编号 = "";
    r.客户名称 = "路过的客人";
    r.商品编号 = "";
    r.商品名称 = "旧收音机";
    ASSERT_EQ(saleslib::save_product_maintenance(db, r, parts({}), save_mode), posting_saved);
    const Row stored = stored_record(r.维修编号);
    EXPECT_EQ(stored.at("客户编号"), "路过的客人");
    EXPECT_EQ(stored.at("商品编号"), "旧收音机");
    EXPECT_EQ(stored.at("商品名称"), "旧收音机");
    EXPECT_DOUBLE_EQ(testsupport::num(stored.at("维修费用")), 0);

    const std::string numbering = serials();
    for (const auto& [customer, product] : {std::pair<std::string, std::string>{"", "旧收音机"}, {"路过的客人", ""}}) {
        saleslib::MaintenanceRecord incomplete = record("待维修");
        incomplete.客户编号 = incomplete.商品编号 = "";
        incomplete.客户名称 = customer;
        incomplete.商品名称 = product;
        EXPECT_EQ(saleslib::save_product_maintenance(db, incomplete, parts({}), post_mode), posting_refused);
        EXPECT_EQ(shown_messages().back(), saleslib::maintenance_incomplete_message);
    }
    EXPECT_EQ(count("list_hpwx"), 1);
    EXPECT_EQ(serials(), numbering);
}

// A pick-up whose parts cannot all leave the stock row chosen for them
// writes nothing: no record, no parts, no stock movement.
TEST_F(MaintenancePostingTest, APickUpWhosePartsCannotLeaveTheirStockWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(const std::string& row)> meanwhile;
        bool choose_crisps;
        const char* message;
    };
    const Case cases[] = {
        {"no stock row chosen", [](const std::string&) {}, false, "配件[薯片]没有选择出库库存，不能处理！"},
        {"chosen row deleted since",
         [this](const std::string& row) { run("delete from shop_num_hp where [ID]=" + row); }, true,
         "第2行配件[薯片]库存已被其他用户修改，请重新处理！"},
        {"chosen row moved to another warehouse since",
         [this](const std::string& row) { run("update shop_num_hp set [分仓]='分仓三' where [ID]=" + row); }, true,
         "第2行配件[薯片]库存已被其他用户修改，请重新处理！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("delete from shop_num_hp");
        const std::string water_row = stock_row(shop::water, "5");
        const std::string crisps_row = stock_row(shop::crisps, "4");
        std::map<std::string, std::string> chosen{{"A", water_row}};
        if (c.choose_crisps) chosen["B"] = crisps_row;
        const platform::ui::ListModel lines = parts({{&shop::water, "2", "15.5"}, {&shop::crisps, "1", "3"}});
        saleslib::MaintenanceRecord r = record(saleslib::picked_up_state);
        const auto plan = saleslib::plan_product_maintenance(db, r, lines, post_mode, rows_by_goods(chosen));
        c.meanwhile(crisps_row);
        const long long stock_rows = count("shop_num_hp");
        EXPECT_EQ(saleslib::save_product_maintenance(db, r, lines, post_mode, plan), posting_refused);
        EXPECT_EQ(shown_messages().back(), c.message);
        EXPECT_FALSE(r.document_saved);
        EXPECT_EQ(count("list_hpwx"), 0);
        EXPECT_EQ(count("list_hpwx_grd"), 0);
        EXPECT_EQ(count("jcb_shop_hp"), 0);
        EXPECT_EQ(count("shop_num_hp"), stock_rows);
        EXPECT_DOUBLE_EQ(stock_of(water_row), 5);
    }
}

// A part whose quantity or price is not a number that keeps its rule is
// refused before any stock row is asked for, on SQLite as on the servers
// ("2x" would be stored as text there, and -3 would add 3 to the stock).
TEST_F(MaintenancePostingTest, APartsFiguresAreRefusedBeforeItsStockRowIsAsked) {
    const std::string water_row = stock_row(shop::water, "5");
    struct Case {
        const char* quantity;
        const char* price;
        const char* message;
    };
    const Case cases[] = {
        {"2x", "15.5", "第1行配件[矿泉水]的数量不是数字，请重新核对！"},
        {"-3", "15.5", "第1行配件[矿泉水]的数量必须大于零，请重新核对！"},
        {"2", "-1", "第1行配件[矿泉水]的单价不能小于零，请重新核对！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity + std::string(" ") + c.price);
        const platform::ui::ListModel lines = parts({{&shop::water, c.quantity, c.price}});
        for (const common::PostingMode mode : {save_mode, post_mode}) {
            saleslib::MaintenanceRecord r = record(saleslib::picked_up_state);
            int asked = 0;
            const auto plan = saleslib::plan_product_maintenance(
                db, r, lines, mode, [&](platform::db::Database&, const std::string&, const std::string&, long long) {
                    ++asked;
                    return water_row + "|||";
                });
            EXPECT_EQ(asked, 0);
            EXPECT_EQ(saleslib::save_product_maintenance(db, r, lines, mode, plan), posting_refused);
            EXPECT_EQ(shown_messages().back(), c.message);
        }
    }
    EXPECT_EQ(count("list_hpwx"), 0);
    EXPECT_EQ(count("list_hpwx_grd"), 0);
    EXPECT_DOUBLE_EQ(stock_of(water_row), 5);
}

// Stock rows hold NULL where they have no model or colour: a part without
// them moves that row and never makes a new one; a row that has them gives
// them to the part.
TEST_F(MaintenancePostingTest, ModelAndColourComeFromTheRowAndEmptyOnesTakeNoPart) {
    const std::string plain = stock_row(shop::water, "5");
    const std::string red = stock_row(shop::crisps, "5", db::main_warehouse, "X1", "红色");
    const platform::ui::ListModel lines = parts({{&shop::water, "1", "2"}, {&shop::crisps, "2", "3"}});
    saleslib::MaintenanceRecord r = record(saleslib::picked_up_state);
    const auto plan =
        saleslib::plan_product_maintenance(db, r, lines, post_mode, rows_by_goods({{"A", plain}, {"B", red}}));
    ASSERT_EQ(plan.parts.size(), 2u);
    EXPECT_EQ(plan.parts[1].model, "X1");
    EXPECT_EQ(plan.parts[1].colour, "红色");
    ASSERT_EQ(saleslib::save_product_maintenance(db, r, lines, post_mode, plan), posting_posted);
    EXPECT_EQ(count("shop_num_hp"), 2);
    EXPECT_DOUBLE_EQ(stock_of(plain), 4);
    EXPECT_DOUBLE_EQ(stock_of(red), 3);
}

// Each part leaves the stock row the clerk picked for it, even when another
// row of its key comes first, and the rows' ledger balances follow the
// parts in turn.
TEST_F(MaintenancePostingTest, EachPartLeavesTheRowTheClerkPicked) {
    struct Case {
        const char* name;
        const char* first_model;  // the model of the row that comes first by [ID]
        const char* part_model;   // the first part's model
    };
    const Case cases[] = {
        {"two rows of one key, the second picked first", "", ""},
        {"the model's row, then the row without a model", "M1", "M1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("delete from shop_num_hp");
        run("delete from jcb_shop_hp");
        const std::string first = stock_row(shop::water, "10", db::main_warehouse, c.first_model);
        const std::string second = stock_row(shop::water, "5");
        platform::ui::ListModel lines = parts({{&shop::water, "2", "2", c.part_model}, {&shop::water, "1", "2"}});
        // The first part from the first row, the second part from the second.
        std::vector<std::string> picks{first, second};
        if (std::string(c.first_model).empty()) picks = {second, first};
        std::size_t asked = 0;
        const saleslib::PartStockChooser chooser = [&](platform::db::Database& on, const std::string& item,
                                                       const std::string& barcode, long long chosen) {
            const std::string id = picks.at(asked++);
            return rows_by_goods({{item, id}})(on, item, barcode, chosen);
        };
        saleslib::MaintenanceRecord r = record(saleslib::picked_up_state);
        const auto plan = saleslib::plan_product_maintenance(db, r, lines, post_mode, chooser);
        ASSERT_EQ(saleslib::save_product_maintenance(db, r, lines, post_mode, plan), posting_posted);

        const double first_left = std::string(c.first_model).empty() ? 9 : 8;
        const double second_left = std::string(c.first_model).empty() ? 3 : 4;
        EXPECT_DOUBLE_EQ(stock_of(first), first_left);
        EXPECT_DOUBLE_EQ(stock_of(second), second_left);
        std::vector<double> balances;
        for (const Row& entry : rows_where("jcb_shop_hp", "流水号", r.维修编号))
            balances.push_back(testsupport::num(entry.at("结存数量")));
        EXPECT_EQ(balances,
                  (std::string(c.first_model).empty() ? std::vector<double>{3, 9} : std::vector<double>{8, 4}));
    }
}

// A price column hidden from the clerk shows blank in the reopened grid;
// saving the record keeps the stored prices and the cost they make.
TEST_F(MaintenancePostingTest, APriceHiddenFromTheClerkKeepsItsStoredValueAndTheCost) {
    // Hidden columns are read once a session: hidden from the start.
    insert("system_col_limit", {{"用户名", db::cashier_login}, {"屏蔽字段名称", "单价"}});
    saleslib::MaintenanceRecord r = record("待维修");
    ASSERT_EQ(saleslib::save_product_maintenance(db, r, parts({{&shop::water, "2", "15.5"}, {&shop::crisps, "1", "3"}}),
                                                 save_mode),
              posting_saved);

    platform::ui::ListModel reopened = parts({});
    common::load_grid_from_sql(db, reopened, "select * from list_hpwx_grd where [维修编号]=" + db.literal(r.维修编号));
    ASSERT_EQ(reopened.row_count(), 2);
    EXPECT_TRUE(reopened.column_blanked(reopened.column_index("单价")));
    reopened.set_cell(0, "备注", "原装");
    ASSERT_EQ(saleslib::save_product_maintenance(db, r, reopened, save_mode), posting_saved);
    const std::vector<Row> stored = rows_where("list_hpwx_grd", "维修编号", r.维修编号);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_DOUBLE_EQ(testsupport::num(stored[0].at("单价")), 15.5);
    EXPECT_EQ(stored[0].at("备注"), "原装");
    EXPECT_DOUBLE_EQ(testsupport::num(stored[1].at("单价")), 3);
    EXPECT_EQ(r.维修费用, "34.00");
    EXPECT_DOUBLE_EQ(testsupport::num(stored_record(r.维修编号).at("维修费用")), 34.0);
}

// A write failing at any step leaves the tables as they were.
TEST_F(MaintenancePostingTest, AFailedWriteAtAnyStepLeavesNothing) {
    const std::string water_row = stock_row(shop::water, "5");
    const platform::ui::ListModel lines = parts({{&shop::water, "2", "15.5"}, {&shop::water, "1", "2"}});
    const char* tables[] = {"list_hpwx", "list_hpwx_grd", "shop_num_hp", "jcb_shop_hp"};
    ASSERT_TRUE(testsupport::install_write_faults(db, {std::begin(tables), std::end(tables)})) << db.last_error();
    const auto snapshot = [&] {
        std::string text;
        for (const char* table : tables)
            for (const Row& row : rows(std::string("select * from [") + table + "] order by [ID]"))
                for (const auto& [column, value] : row) text += column + "=" + value + ";";
        return text;
    };
    int failures = 0;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 20) << "the save never went through";
        const std::string before = snapshot();
        ASSERT_TRUE(testsupport::fail_write_at(db, n));
        saleslib::MaintenanceRecord r = record(saleslib::picked_up_state);
        const saleslib::PostingResult result = saleslib::save_product_maintenance(
            db, r, lines, post_mode,
            saleslib::plan_product_maintenance(db, r, lines, post_mode, rows_by_goods({{"A", water_row}})));
        if (result == posting_posted) break;
        EXPECT_EQ(result, posting_refused) << n;
        EXPECT_EQ(snapshot(), before) << "write " << n;
        ++failures;
    }
    ASSERT_TRUE(testsupport::fail_write_at(db, 0));
    EXPECT_GE(failures, 4);
    EXPECT_DOUBLE_EQ(stock_of(water_row), 2);
}

TEST(RepairCost, IsTheSumOfPriceTimesQuantityInTwoDecimals) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> lines;  // quantity, price
        const char* cost;
    };
    const Case cases[] = {
        {{{"2", "15.5"}, {"1", "3"}}, "34.00"},
        {{}, "0.00"},
        {{{"3", "0.1"}, {"7", "0.1"}}, "1.00"},
        {{{"100000", "0.01"}, {"1", "1234567.89"}}, "1235567.89"},  // single precision would lose cents
        {{{"", "5"}, {"x", "5"}}, "0.00"},
    };
    for (const Case& c : cases) {
        platform::ui::ListModel grid;
        grid.add_column({"*"});
        for (const char* title : saleslib::maintenance_part_columns()) grid.add_column({title});
        for (const auto& [quantity, price] : c.lines) {
            const int row = grid.add_row();
            grid.set_cell(row, "数量", quantity);
            grid.set_cell(row, "单价", price);
        }
        EXPECT_EQ(saleslib::recompute_repair_cost(grid), c.cost);
    }
}

TEST(MaintenanceDateBoxes, FollowTheStatus) {
    const auto boxes = [](const char* status) {
        const saleslib::MaintenanceDateBoxes b = saleslib::maintenance_date_boxes(status);
        return std::vector<bool>{b.送修日期, b.维修日期, b.取件日期};
    };
    EXPECT_EQ(boxes("未确认"), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(boxes("已确认"), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(boxes("已锁定"), (std::vector<bool>{false, false, false}));
}

// ---- two clerks --------------------------------------------------------------------

// Two clerks opened the same record and both confirm the customer's pick-up
// at once, each on a connection of its own: the parts leave the stock once.
TEST_F(MaintenancePostingTest, TwoClerksConfirmingOnePickUpMoveTheStockOnce) {
    const std::string water_row = stock_row(shop::water, "10");
    const std::string crisps_row = stock_row(shop::crisps, "10");
    const platform::ui::ListModel lines = parts({{&shop::water, "2", "15.5"}, {&shop::crisps, "1", "3"}});
    saleslib::MaintenanceRecord stored = record("已修好");
    ASSERT_EQ(saleslib::save_product_maintenance(db, stored, lines, save_mode), posting_saved);
    stored.维修状态 = saleslib::picked_up_state;
    const saleslib::MaintenancePlan plan = saleslib::plan_product_maintenance(
        db, stored, lines, post_mode, rows_by_goods({{"A", water_row}, {"B", crisps_row}}));

    testsupport::NothingAsked shared;
    const platform::ui::PrompterScope scope(shared);
    std::optional<saleslib::PostingResult> results[2];  // none: the clerk could not connect
    // Both wait on the record's row inside their postings before either
    // gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(),
        std::string("select * from ") + saleslib::maintenance_table +
            " where [维修编号]=" + db.literal(stored.维修编号),
        2, [&](int clerk) {
            return testsupport::AtOnce{{}, [&, clerk](platform::db::Database& connection) {
                                           saleslib::MaintenanceRecord input = stored;
                                           results[clerk] = saleslib::save_product_maintenance(connection, input, lines,
                                                                                               post_mode, plan);
                                       }};
        });
    ASSERT_EQ(overlap.failure, "");

    ASSERT_TRUE(results[0] && results[1]);
    std::vector<saleslib::PostingResult> sorted{*results[0], *results[1]};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<saleslib::PostingResult>{posting_refused, posting_posted}));
    EXPECT_DOUBLE_EQ(stock_of(water_row), 8);
    EXPECT_DOUBLE_EQ(stock_of(crisps_row), 9);
    EXPECT_EQ(rows_where("jcb_shop_hp", "流水号", stored.维修编号).size(), 2u);
    EXPECT_EQ(stored_record(stored.维修编号).at("状态"), "已锁定");
    const std::vector<std::string> messages = shared.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), saleslib::maintenance_locked_message), 1)
        << testing::PrintToString(messages);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), saleslib::maintenance_done_message), 1);
}

} // namespace
} // namespace maintenance_test
