// The figures of the sales order windows on the small trade, as tables of
// expected values: what of an order is still open, the order check, the
// days a pending delivery is late, gross profit and margin; and what they
// write: an approval (once, with the right, of two clerks at once one),
// the audit of a delivery and of a list of them, and an order's chain
// deleted as one or not at all.
#include "common/data_access.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/query_lists.h"
#include "saleslib/queries/gross_profit.h"
#include "saleslib/queries/order_queries.h"
#include "tests/saleslib/queries/query_fixture.h"
#include "tests/support/at_once.h"
#include "tests/support/write_faults.h"

#include <algorithm>
#include <mutex>

namespace {

using namespace saleslib;
using query_test::day;

// Fixture for the sales order queries; its two helpers read back table contents so a test can
// compare whole tables before and after a write.
class OrderQueries : public query_test::QueryFixture {
protected:
    // Returns one column's values sorted by that column, so comparisons against an expected vector
    // do not depend on the order in which rows were inserted.
    std::vector<std::string> numbers_of(const std::string& table, const std::string& key) {
        std::vector<std::string> found;
        for (const testsupport::Row& row : rows("select [" + key + "] from " + table + " order by [" + key + "]"))
            found.push_back(row.at(key));
        return found;
    }
    // Every row of the chain's tables, counted.
    std::string chain_rows() {
        // Builds text such as "table=count;" for each chain table, so two snapshots are equal only
        // when no table gained or lost rows; 商品质检 is included so a deletion that reaches it would
        // also show up.
        std::string text;
        for (const char* table : {"销售订货", "销售订货明细", "销售送货", "销售送货明细", "商品出库", "商品出库明细",
                                  "客户结帐", "客户结帐明细", "客户结帐_skxm", "客户结帐_sk", "商品质检"})
            text += std::string(table) + "=" + std::to_string(count(table)) + ";";
        return text;
    }
};

TEST_F(OrderQueries, EachDeliveredQuantityIsTakenOnceFromTheOrdersLinesEarliestFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> ordered;
        std::vector<std::pair<std::string, double>> delivered;
        std::vector<double> open;
        int finished, unfinished;
    };
    const Case cases[] = {
        {"4 and 6 of 10 complete it", {{"G1", 10}}, {{"G1", 4}, {"G1", 6}}, {0}, 1, 0},
        {"4 of 10 leave 6", {{"G1", 10}}, {{"G1", 4}}, {6}, 0, 1},
        {"two lines of one goods: the first filled first", {{"G1", 10}, {"G1", 5}}, {{"G1", 10}}, {0, 5}, 1, 1},
        {"then the second", {{"G1", 10}, {"G1", 5}}, {{"G1", 12}}, {0, 3}, 1, 1},
        {"over-delivered goes below zero and is finished", {{"G1", 3}}, {{"G1", 5}}, {-2}, 1, 0},
        {"over-delivery beyond both lines lands on the last", {{"G1", 2}, {"G1", 2}}, {{"G1", 5}}, {0, -1}, 2, 0},
        {"other goods change nothing", {{"G1", 3}, {"G2", 2}}, {{"G3", 1}}, {3, 2}, 0, 2},
        {"nothing delivered", {{"G1", 1}, {"G2", 1}}, {}, {1, 1}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderCompletion completion;
        // The last two fields both start at the ordered quantity, so a line nothing is taken from
        // reports its full amount as open, as in "nothing delivered".
        for (const auto& [item, quantity] : c.ordered) completion.lines.push_back({0, item, quantity, quantity});
        allocate_delivered(completion.lines, c.delivered);
        count_completion(completion);
        std::vector<double> open;
        for (const OpenOrderLine& line : completion.lines) open.push_back(line.open);
        // Comparing the doubles exactly holds here because every quantity in the cases is a whole
        // number.
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(completion.finished, c.finished);
        EXPECT_EQ(completion.unfinished, c.unfinished);
    }
}

// In the fixture, SO1's G1 line has 6 open before SD2 and SD3 are counted, and its G2 line is
// already at 0. SD2 covers 6 of G1 and SD3 covers 1, but only while their status is 已处理 or 已锁定. So
// with both counted, 6 - 6 - 1 = -1.
TEST_F(OrderQueries, OnlyProcessedAndLockedDeliveriesReduceWhatIsOpen) {
    struct Case {
        const char* sd2_status;
        const char* sd3_status;
        std::vector<double> open;   // G1, G2 of SO1
    };
    const Case cases[] = {
        {"已处理", "待处理", {0, 0}},
        {"待处理", "待处理", {6, 0}},
        {"未处理", "已锁定", {5, 0}},
        {"已锁定", "已处理", {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sd2_status) + "/" + c.sd3_status);
        // Each case sets both statuses, so no case depends on what the case before it left behind.
        run("update 销售送货 set [状态]=" + db.literal(c.sd2_status) + " where [销售送货单编号]='SD2'");
        run("update 销售送货 set [状态]=" + db.literal(c.sd3_status) + " where [销售送货单编号]='SD3'");
        const OrderCompletion completion = order_completion(db, "SO1");
        std::vector<double> open;
        for (const OpenOrderLine& line : completion.lines) open.push_back(line.open);
        EXPECT_EQ(open, c.open);
    }
    // An unknown order number yields no lines rather than an error.
    EXPECT_TRUE(order_completion(db, "nothing").lines.empty());
}

// The returned count (3) is the number of orders, while the list holds one extra totals row. The
// totals are 120 + 40 + 0 = 160 ordered, 130 delivered, and a difference of 160 - 130 = 30. Unlike
// the order rows, the totals are shown without decimals.
TEST_F(OrderQueries, TheOrderCheckListsEachOrderWithItsDeliveriesAndOneTotalsRow) {
    order("SO4", "2026-03-31", "K2", "城北商店", {});
    platform::ui::ListModel list;
    // The list is loaded twice into the same model, proving that a reload replaces the rows
    // instead of appending to them.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(load_order_check(db, list, day(2026, 3, 1), day(2026, 3, 31)), 3);
        const std::vector<std::vector<std::string>> expected{
            {"2026-03-02", "SO1", "K1", "120.00000", "3", "130.00000", "-10"},
            {"2026-03-15", "01SO2", "K2", "40.00000", "1", "0.00000", "40"},
            {"2026-03-31", "SO4", "K2", "0.00000", "0", "0.00000", "0"},
            {"合计", "", "", "160", "", "130", "30"},
        };
        ASSERT_EQ(list.row_count(), 4);
        for (int row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            const std::vector<std::string> shown{list.cell(row, "订货日期"), list.cell(row, "销售订货单编号"),
                                                 list.cell(row, "客户编号"), list.cell(row, "订货金额"),
                                                 list.cell(row, "送货次数"), list.cell(row, "送货金额"),
                                                 list.cell(row, "差额")};
            EXPECT_EQ(shown, expected[row]);
        }
    }
    // A range with no orders returns 0, yet the list still holds its totals row.
    EXPECT_EQ(load_order_check(db, list, day(2026, 5, 1), day(2026, 5, 31)), 0);
    EXPECT_EQ(list.row_count(), 1);
}

// The result is the delivery date minus the reference date in days, as text, and it is negative
// when delivery comes first. The cases cross a year end and the end of February, and allow a time
// of day in the date. An empty or unparseable date gives empty text.
TEST_F(OrderQueries, ADeliveryIsLateByTheDaysBeforeTheReferenceDate) {
    struct Case {
        const char* delivery_date;
        common::DateTime reference;
        const char* days;
    };
    const Case cases[] = {
        {"2026-03-31", day(2026, 3, 31), "0"},
        {"2026-03-29", day(2026, 3, 31), "-2"},
        {"2026-04-03", day(2026, 3, 31), "3"},
        {"2027-01-01", day(2026, 12, 31), "1"},
        {"2026-03-01 00:00:00", day(2026, 2, 28), "1"},
        {"", day(2026, 3, 31), ""},
        {"不详", day(2026, 3, 31), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delivery_date);
        EXPECT_EQ(postponement_days(c.delivery_date, c.reference), c.days);
    }

    // Only pending deliveries are listed.
    QueryListConstants pending;
    pending.form = "销售送货";
    pending.columns = {"销售送货单编号", "客户名称", "送货日期"};
    pending.computed_columns = {"延期"};
    pending.date_column = "送货日期";
    pending.status_column = "状态";
    pending.status_value = "待处理";
    platform::ui::ListModel list;
    ASSERT_EQ(load_query_list(db, list, pending, {day(2026, 3, 1), day(2026, 4, 30), ""}), 1);
    // Against April 5, SD3's -2 means its delivery date is two days earlier.
    fill_postponement(list, day(2026, 4, 5));
    EXPECT_EQ(list.cell(0, "销售送货单编号"), "SD3");
    EXPECT_EQ(list.cell(0, "延期"), "-2");
}

// The clerk holds no rights on 销售订货. The cases run in order against shared data: the fourth
// approves SO1, so the fifth finds it already approved. An empty number and an unknown number
// leave SO1 untouched.
TEST_F(OrderQueries, AnOrderIsApprovedOnceAndOnlyByARoleWithTheRight) {
    add_clerk({{"销售订货", {}}});
    struct Case {
        const char* login;
        const char* order;
        ApprovalResult result;
        const char* stored;   // SO1's state afterwards
    };
    const Case cases[] = {
        {query_test::clerk_login, "SO1", ApprovalResult::refused, "未审核"},
        {db::administrator_login, "", ApprovalResult::no_order, "未审核"},
        {db::administrator_login, "SOX", ApprovalResult::not_found, "未审核"},
        {db::administrator_login, "SO1", ApprovalResult::approved, "已审核"},
        {db::administrator_login, "SO1", ApprovalResult::already_approved, "已审核"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " " + c.order);
        sign_in_as(c.login);
        EXPECT_EQ(approve_sales_order(db, c.order), c.result);
        EXPECT_EQ(stored_eq("销售订货", "审核状态", "销售订货单编号", "SO1"), c.stored);
    }
    const std::vector<std::string> shown = shown_messages();
    // The no-right message is shown once, by the refused case only; the other outcomes show no
    // such message.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "无操作权限！"), 1);

    // With the right to change the status, and an order whose state is empty.
    run("update guize_cl_yw set [改变状态]='√' where [角色]='销售员'");
    // An empty 审核状态 is treated like an unapproved order, not as already approved.
    run("update 销售订货 set [审核状态]='' where [销售订货单编号]='01SO2'");
    sign_in_as(query_test::clerk_login);
    EXPECT_EQ(approve_sales_order(db, "01SO2"), ApprovalResult::approved);
    EXPECT_EQ(stored_eq("销售订货", "审核状态", "销售订货单编号", "01SO2"), "已审核");
}

// Each clerk runs approve_sales_order on its own connection. The overlap helper holds both at the
// select on SO1's header row until both have reached it, so the two approvals really contend for
// the row.
TEST_F(OrderQueries, TwoClerksApprovingOneOrderAtOnceApproveItOnce) {
    ApprovalResult results[2] = {ApprovalResult::failed, ApprovalResult::failed};
    // Both wait on the order's row inside their approvals before either
    // gets it.
    const testsupport::Overlap overlap =
        testsupport::run_overlapping(test_db.connection_text(),
                                     "select * from [" + common::header_table_of_form(db, "销售订货") + "] where " +
                                         common::sql_eq(db, "销售订货单编号", "SO1"),
                                     2, [&](int clerk) {
                                         return testsupport::AtOnce{{}, [&, clerk](platform::db::Database& connection) {
                                                                        results[clerk] =
                                                                            approve_sales_order(connection, "SO1");
                                                                    }};
                                     });
    // An empty failure means the two runs overlapped as arranged; otherwise the results below
    // prove nothing.
    ASSERT_EQ(overlap.failure, "");
    std::vector<ApprovalResult> sorted{results[0], results[1]};
    // Sorting makes the check independent of which clerk wins. The expected vector lists approved
    // first, which relies on that enumerator ordering before already_approved.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<ApprovalResult>{ApprovalResult::approved, ApprovalResult::already_approved}));
    EXPECT_EQ(stored_eq("销售订货", "审核状态", "销售订货单编号", "SO1"), "已审核");
    // The losing clerk gets already_approved, not a failure, so no error dialog appears.
    EXPECT_TRUE(error_dialogs.empty());
}

// Worked figures for SD1. The G1 line has amount 40 and cost 4 x 6 = 24, giving profit 16 and
// margin 16/40 = 0.40. The G2 line has amount 20 and cost 15, giving profit 5 and margin 0.25.
// Together: amount 60, cost 39, profit 21, margin 21/60 = 0.35.
TEST_F(OrderQueries, GrossProfitAndMarginOfADeliveryFromItsStoredLines) {
    // SD1: G1 4 x 10 at cost 6, G2 5 x 4 at cost 3.
    DeliveryProfit sd1 = delivery_profit(db, "SD1");
    ASSERT_TRUE(sd1.found);
    ASSERT_EQ(sd1.lines.size(), 2u);
    struct Expected {
        double cost, profit;
        const char* margin;
    };
    const Expected lines[] = {{24, 16, "0.40"}, {15, 5, "0.25"}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(sd1.lines[i].cost, lines[i].cost);
        EXPECT_DOUBLE_EQ(sd1.lines[i].profit, lines[i].profit);
        EXPECT_EQ(margin_text(sd1.lines[i].margin), lines[i].margin);
    }
    EXPECT_DOUBLE_EQ(sd1.amount, 60);
    EXPECT_DOUBLE_EQ(sd1.cost, 39);
    EXPECT_DOUBLE_EQ(sd1.profit, 21);
    EXPECT_EQ(margin_text(sd1.margin), "0.35");

    // Goods without a cost row, a second cost row, an amount of 0, a
    // cost that rounds.
    insert("cost_shop", {{"商品编号", "G1"}, {"商品成本", "99"}});
    insert("cost_shop", {{"商品编号", "G4"}, {"商品成本", "0.333"}});
    // Expected per line: G3 has no cost row, so cost is 0 and margin is 1.00. G2 has amount 0, so
    // profit is -9 and there is no margin. G4 costs 3 x 0.333 = 0.999, which is stored as 1,
    // giving margin 2/3 = 0.67. Totals: amount 23, profit 7, margin 7/23 = 0.30.
    delivery("SD9", "", "已处理", "2026-03-10", "K1", "华联超市",
             {{"G3", "无成本", "2", "5", "10"},
              {"G1", "苹果汁", "1", "10", "10"},
              {"G2", "橙汁", "3", "0", "0"},
              {"G4", "散装", "3", "1", "3"}});
    const DeliveryProfit sd9 = delivery_profit(db, "SD9");
    ASSERT_EQ(sd9.lines.size(), 4u);
    const Expected more[] = {{0, 10, "1.00"}, {6, 4, "0.40"}, {9, -9, ""}, {1, 2, "0.67"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(sd9.lines[i].cost, more[i].cost);
        EXPECT_DOUBLE_EQ(sd9.lines[i].profit, more[i].profit);
        EXPECT_EQ(margin_text(sd9.lines[i].margin), more[i].margin);
    }
    EXPECT_EQ(margin_text(sd9.margin), "0.30");
    EXPECT_DOUBLE_EQ(item_cost_price(db, "G1"), 6);
    // When a row carrying a 商品成本 entry is passed in, that value (99) is used instead of the stored
    // cost of 6.
    EXPECT_DOUBLE_EQ(item_cost_price(db, "G1", "", "", {{"", "x"}, {"商品成本", "99"}}), 99);

    // A delivery of no amount has no margin.
    delivery("SD8", "", "已处理", "2026-03-10", "K1", "华联超市", {});
    const DeliveryProfit sd8 = delivery_profit(db, "SD8");
    EXPECT_TRUE(sd8.found);
    EXPECT_EQ(margin_text(sd8.margin), "");
    EXPECT_FALSE(delivery_profit(db, "nothing").found);
}

TEST_F(OrderQueries, AnAuditStampsTheDeliveryAndItsLinesAndNeedsTheRight) {
    // The 删除 right on 销售送货 is not enough to audit; the refusal leaves SD1 unaudited.
    add_clerk({{"销售送货", {"删除"}}});
    sign_in_as(query_test::clerk_login);
    EXPECT_FALSE(may_audit(db));
    EXPECT_EQ(audit_delivery(db, "SD1"), AuditResult::refused);
    EXPECT_EQ(stored_eq("销售送货", "审核状态", "销售送货单编号", "SD1"), "未审核");

    sign_in_as(db::administrator_login);
    EXPECT_TRUE(may_audit(db));
    // An empty number and an unknown number are told apart, and neither writes anything.
    EXPECT_EQ(audit_delivery(db, ""), AuditResult::no_delivery);
    EXPECT_EQ(audit_delivery(db, "SDX"), AuditResult::not_found);
    EXPECT_EQ(audit_delivery(db, "SD1"), AuditResult::audited);
    // The audit writes the state, 预算毛利, 毛利率 and 送货总额 on the header, using the same figures that
    // delivery_profit computes.
    const testsupport::Row header = one("select * from 销售送货 where [销售送货单编号]='SD1'");
    EXPECT_EQ(header.at("审核状态"), "已审核");
    EXPECT_DOUBLE_EQ(testsupport::num(header.at("预算毛利")), 21);
    EXPECT_DOUBLE_EQ(testsupport::num(header.at("毛利率")), 0.35);
    EXPECT_DOUBLE_EQ(testsupport::num(header.at("送货总额")), 60);
    const std::vector<testsupport::Row> lines =
        rows("select * from 销售送货明细 where [销售送货单编号]='SD1' order by [ID]");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(testsupport::num(lines[0].at("成本")), 24);
    EXPECT_DOUBLE_EQ(testsupport::num(lines[0].at("毛利")), 16);
    EXPECT_DOUBLE_EQ(testsupport::num(lines[1].at("毛利率")), 0.25);
    // The line's other columns stay as they were stored.
    EXPECT_EQ(lines[0].at("条形码"), "69G1");
    EXPECT_DOUBLE_EQ(testsupport::num(lines[0].at("总重量")), 12);

    // A new cost price and a second audit replace the figures.
    run("update cost_shop set [商品成本]=7 where [商品编号]='G1'");
    EXPECT_EQ(audit_delivery(db, "SD1"), AuditResult::audited);
    EXPECT_DOUBLE_EQ(testsupport::num(stored_eq("销售送货", "预算毛利", "销售送货单编号", "SD1")), 17);
}

TEST_F(OrderQueries, ABatchAuditWritesEveryDeliveryOrNone) {
    // A number that finds nothing, at the end, refuses the whole batch.
    EXPECT_EQ(audit_deliveries(db, {"SD1", "SD2", "SDX"}), AuditResult::not_found);
    EXPECT_EQ(common::db_count(db, "销售送货", common::sql_eq(db, "审核状态", "未审核")),
              std::to_string(count("销售送货")));
    EXPECT_EQ(stored_eq("销售送货明细", "成本", "销售送货单编号", "SD2"), "");

    // A write failing on the last line leaves nothing either.
    ASSERT_TRUE(testsupport::install_write_faults(db, {"销售送货明细"})) << db.last_error();
    ASSERT_TRUE(testsupport::fail_write_at(db, 3));
    EXPECT_EQ(audit_deliveries(db, {"SD1", "SD2"}), AuditResult::failed);
    EXPECT_EQ(stored_eq("销售送货", "审核状态", "销售送货单编号", "SD1"), "未审核");
    EXPECT_EQ(stored_eq("销售送货明细", "成本", "销售送货单编号", "SD1"), "");
    error_dialogs.clear();

    // With 0 no write fails, as the successful audit right after shows.
    ASSERT_TRUE(testsupport::fail_write_at(db, 0));
    EXPECT_EQ(audit_deliveries(db, {"SD1", "SD2"}), AuditResult::audited);
    for (const char* number : {"SD1", "SD2"}) {
        SCOPED_TRACE(number);
        const testsupport::Row header = one("select * from 销售送货 where [销售送货单编号]=" + db.literal(number));
        EXPECT_EQ(header.at("审核状态"), "已审核");
        EXPECT_DOUBLE_EQ(testsupport::num(header.at("总纯利")), 0);
    }
    // SD2 delivers 6 of G1, so 6 x (10 - 6) = 24.
    EXPECT_DOUBLE_EQ(testsupport::num(stored_eq("销售送货", "预算毛利", "销售送货单编号", "SD2")), 24);
}

// The 640 lines exceed what a single statement writes, so the audit has to split them. Quantities
// cycle from 1 to 5, and every i divisible by 97 (7 lines, from 0 to 582) has amount 0. For
// example, i = 97 is G2 with quantity 3: cost 9, profit -9, and an empty margin.
TEST_F(OrderQueries, ABatchAuditStampsEachLineWithItsOwnFiguresOverManyStatements) {
    // More lines than one statement writes, with a line of no amount (no
    // margin) in each statement's share: every line keeps its own figures.
    delivery("SD9", "SO1", "已处理", "2026-03-06", "K1", "华联超市", {});
    const int lines = 640;
    double profit_total = 0;
    for (int i = 0; i < lines; ++i) {
        const bool apple = i % 2 == 0; // G1 sells at 10 and costs 6, G2 at 4 and costs 3
        const int quantity = i % 5 + 1;
        // profit_total also sums the negative profit of the zero-amount lines, just as the header
        // total must.
        const double amount = i % 97 == 0 ? 0 : quantity * (apple ? 10 : 4);
        profit_total += amount - quantity * (apple ? 6 : 3);
        insert("销售送货明细", {{"销售送货单编号", "SD9"},
                                {"商品编号", apple ? "G1" : "G2"},
                                {"数量", std::to_string(quantity)},
                                {"金额", platform::text::number_text(amount)}});
    }
    ASSERT_EQ(audit_deliveries(db, {"SD1", "SD9"}), AuditResult::audited);
    const std::vector<testsupport::Row> stamped =
        rows("select * from 销售送货明细 where [销售送货单编号]='SD9' order by [ID]");
    ASSERT_EQ(stamped.size(), static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        SCOPED_TRACE(i);
        const testsupport::Row& line = stamped[static_cast<std::size_t>(i)];
        const bool apple = i % 2 == 0;
        const double amount = testsupport::num(line.at("金额"));
        const double cost = testsupport::num(line.at("数量")) * (apple ? 6 : 3);
        EXPECT_DOUBLE_EQ(testsupport::num(line.at("成本")), cost);
        EXPECT_DOUBLE_EQ(testsupport::num(line.at("毛利")), amount - cost);
        if (i % 97 == 0) EXPECT_EQ(line.at("毛利率"), "");
        else EXPECT_DOUBLE_EQ(testsupport::num(line.at("毛利率")), apple ? 0.4 : 0.25);
    }
    // The header total equals the sum over every line, so no statement's share was lost or counted
    // twice; SD1, audited in the same batch, keeps its 21.
    EXPECT_DOUBLE_EQ(testsupport::num(stored_eq("销售送货", "预算毛利", "销售送货单编号", "SD9")), profit_total);
    EXPECT_DOUBLE_EQ(testsupport::num(stored_eq("销售送货", "预算毛利", "销售送货单编号", "SD1")), 21);
}

TEST_F(OrderQueries, AnOrdersChainIsDeletedWholeOrNotAtAll) {
    // The clerk can change the order's status but has no delete right, which produces the first
    // refusal.
    add_clerk({{"销售订货", {"改变状态"}}});
    const std::string before = chain_rows();
    struct Refusal {
        const char* name;
        const char* login;
        const char* statement;   // set up before, undone after
        const char* undo;
        ChainDeleteResult result;
    };
    const Refusal refusals[] = {
        {"a clerk without the right to delete", query_test::clerk_login, "", "", ChainDeleteResult::refused},
        {"a stock-out already out", db::administrator_login,
         "update 商品出库 set [状态]='已出库' where [出库单编号]='CK1'",
         "update 商品出库 set [状态]='待出库' where [出库单编号]='CK1'", ChainDeleteResult::stocked_out},
        {"a checkout already settled", db::administrator_login,
         "update 客户结帐 set [状态]='已结帐' where [客户结帐单编号]='JZ1'",
         "update 客户结帐 set [状态]='待结帐' where [客户结帐单编号]='JZ1'", ChainDeleteResult::settled},
        // JZ1 is 待结帐 but has received 20: money taken is never erased.
        {"a checkout that has received money", db::administrator_login, "", "", ChainDeleteResult::money_received},
        {"a receipt row without the header's amount", db::administrator_login,
         "update 客户结帐 set [实收帐款]=0 where [客户结帐单编号]='JZ1'",
         "update 客户结帐 set [实收帐款]=20 where [客户结帐单编号]='JZ1'", ChainDeleteResult::money_received},
        {"money paid back", db::administrator_login,
         "update 客户结帐 set [实收帐款]=0,[实付帐款]=5 where [客户结帐单编号]='JZ1'",
         "update 客户结帐 set [实收帐款]=20,[实付帐款]=0 where [客户结帐单编号]='JZ1'",
         ChainDeleteResult::money_received},
    };
    // Each case's setup is undone after it, so every case starts from the fixture's data.
    // Comparing chain_rows with before shows that a refusal deleted nothing.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        sign_in_as(r.login);
        // An empty setup text is skipped by testing its first character.
        if (*r.statement) run(r.statement);
        EXPECT_EQ(delete_order_chain(db, "SO1"), r.result);
        if (*r.undo) run(r.undo);
        EXPECT_EQ(chain_rows(), before);
    }
    sign_in_as(db::administrator_login);
    // Both an empty number and an unknown one give no_order.
    EXPECT_EQ(delete_order_chain(db, ""), ChainDeleteResult::no_order);
    EXPECT_EQ(delete_order_chain(db, "SOX"), ChainDeleteResult::no_order);

    // The receipt taken back (a row of nothing is left): the chain may go.
    run("update 客户结帐 set [实收帐款]=0 where [客户结帐单编号]='JZ1'");
    run("update 客户结帐_sk set [收款金额]=0 where [客户结帐单编号]='JZ1'");
    const std::string returned = chain_rows();

    // A write failing anywhere in the chain leaves all of it.
    ASSERT_TRUE(testsupport::install_write_faults(db, {"销售订货", "销售订货明细", "销售送货", "销售送货明细",
                                                       "商品出库", "商品出库明细", "客户结帐", "客户结帐明细",
                                                       "客户结帐_skxm", "客户结帐_sk"}))
        << db.last_error();
    // Failing the 1st, 5th, 9th or 16th write each returns failed and leaves every table's row
    // count as it was after the receipt was taken back.
    for (int at : {1, 5, 9, 16}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(testsupport::fail_write_at(db, at));
        EXPECT_EQ(delete_order_chain(db, "SO1"), ChainDeleteResult::failed);
        EXPECT_EQ(chain_rows(), returned);
    }
    error_dialogs.clear();
    ASSERT_TRUE(testsupport::fail_write_at(db, 0));

    // SO1, its delivery lines, and every stock-out and checkout row go. The other orders, their 2
    // order lines and delivery 01SD4 remain.
    EXPECT_EQ(delete_order_chain(db, "SO1"), ChainDeleteResult::deleted);
    EXPECT_EQ(numbers_of("销售订货", "销售订货单编号"), (std::vector<std::string>{"01SO2", "SO3"}));
    EXPECT_EQ(numbers_of("销售送货", "销售送货单编号"), (std::vector<std::string>{"01SD4"}));
    EXPECT_EQ(count("销售订货明细"), 2);
    EXPECT_EQ(count("销售送货明细"), 0);
    for (const char* table : {"商品出库", "商品出库明细", "客户结帐", "客户结帐明细", "客户结帐_skxm", "客户结帐_sk"})
        EXPECT_EQ(count(table), 0) << table;
    // Quality checks belong to production.
    EXPECT_EQ(count("商品质检"), 1);
    EXPECT_EQ(count("商品质检明细"), 1);
}

// Column 0 is a placeholder, so order numbers sit in column 1 and delivery numbers in column 2.
TEST_F(OrderQueries, MissingDeliveryLinksAreFilledInOnTheListOnly) {
    platform::ui::ListModel list;
    for (const char* title : {"*", "销售订货单编号", "销售送货单编号", "送货状态"}) list.add_column({title});
    for (const char* number : {"SO1", "01SO2", "SO3"}) list.set_cell(list.add_row(), 1, number);
    list.set_cell(2, 2, "KEEP");
    // Only the two empty delivery cells are filled. SO3's cell already holds KEEP and is left as
    // it is, so the count is 2.
    EXPECT_EQ(fill_delivery_links(db, list), 2);
    EXPECT_EQ(list.cell(0, "销售送货单编号"), "SD1");
    EXPECT_EQ(list.cell(0, "送货状态"), "已处理");
    EXPECT_EQ(list.cell(1, "销售送货单编号"), "01SD4");
    EXPECT_EQ(list.cell(2, "销售送货单编号"), "KEEP");
    // The order's stored 销售送货单编号 stays empty, since only the list is changed.
    EXPECT_EQ(stored_eq("销售订货", "销售送货单编号", "销售订货单编号", "SO1"), "");
}

} // namespace
