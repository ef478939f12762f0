// The cashier details: the range as one span of date and time, the
// cashier as the checkout's operator, the summary and the printed report.
#include "admin_fixture.h"

#include "platform/ui/core/list_model.h"
#include "till/admin/cashier_details.h"
#include "till/checkout/receipt.h"
#include "till/posting/tender.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using admin_test::AdminHome;
using common::DateTime;

class CashierDetails : public AdminHome {
protected:
    void SetUp() override {
        AdminHome::SetUp();
        if (HasFatalFailure()) return;
        sale("JZ1", "2026-12-01", "08:00:00", "010101", "惠民矿泉水", "2", "3");
        sale("JZ2", "2026-12-01", "12:00:00", "010101", "惠民矿泉水", "1", "1.5");
        sale("JZ3", "2026-12-01", "20:00:00", "010102", "惠民可乐", "1", "3");
        sale("JZ4", "2026-12-02", "09:00:00", "010102", "惠民可乐", "2.5", "7.5");
        sale("JZ5", "2026-12-03", "23:00:00", "010101", "惠民矿泉水", "1", "1.5");
        // Never listed: a return, an unsettled sale, another cashier's.
        checkout("JZ6", "销售退货", "C1", "2026-12-01", "12:00:00");
        line("JZ6", "010101", "惠民矿泉水", "9", "9");
        checkout("JZ7", "销售商品", "C1", "2026-12-01", "12:00:00", db::cashier_login, "待结帐");
        line("JZ7", "010101", "惠民矿泉水", "9", "9");
        checkout("JZ8", "销售商品", "C1", "2026-12-01", "12:00:00", "别人");
        line("JZ8", "010101", "惠民矿泉水", "9", "9");
    }

    void sale(const std::string& number, const std::string& date, const std::string& time, const std::string& code,
              const std::string& name, const std::string& quantity, const std::string& amount) {
        checkout(number, "销售商品", "C1", date, time);
        line(number, code, name, quantity, amount);
    }
    void line(const std::string& number, const std::string& code, const std::string& name, const std::string& quantity,
              const std::string& amount) {
        insert(
            "客户结帐明细",
            {{"客户结帐单编号", number}, {"商品编号", code}, {"商品名称", name}, {"数量", quantity}, {"金额", amount}});
    }

    std::vector<std::string> numbers(const platform::ui::ListModel& grid) {
        std::vector<std::string> out;
        for (int row = 0; row < grid.row_count(); ++row) out.push_back(grid.cell(row, "客户结帐单编号"));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(CashierDetails, TheRangeIsOneSpanOfDateAndTime) {
    struct Case {
        DateTime from, to;
        std::vector<std::string> numbers;
    };
    const Case cases[] = {
        // Within one day the hours narrow.
        {{2026, 12, 1, 9, 0, 0}, {2026, 12, 1, 13, 0, 0}, {"JZ2"}},
        {{2026, 12, 1, 12, 0, 0}, {2026, 12, 1, 12, 0, 0}, {"JZ2"}},
        // A from-time after the to-time on one day is an empty span.
        {{2026, 12, 1, 13, 0, 0}, {2026, 12, 1, 9, 0, 0}, {}},
        // Across days: from its hour on the first day to its hour on the last.
        {{2026, 12, 1, 12, 0, 0}, {2026, 12, 3, 22, 0, 0}, {"JZ2", "JZ3", "JZ4"}},
        {{2026, 12, 1, 0, 0, 0}, {2026, 12, 3, 23, 59, 59}, {"JZ1", "JZ2", "JZ3", "JZ4", "JZ5"}},
        {{2026, 12, 4, 0, 0, 0}, {2026, 12, 5, 0, 0, 0}, {}},
    };
    // The designed columns, and the checkout number to tell the lines apart.
    platform::ui::ListModel grid;
    till::set_cashier_grid_columns(grid);
    platform::ui::ListColumn number;
    number.title = "客户结帐单编号";
    grid.add_column(number);
    for (const Case& c : cases) {
        SCOPED_TRACE(common::datetime_text(c.from) + " - " + common::datetime_text(c.to));
        till::show_cashier_details(db(), grid, {db::cashier_login, c.from, c.to});
        EXPECT_EQ(numbers(grid), c.numbers);
    }
}

TEST_F(CashierDetails, DetailsAndSummaryWithTheirTotals) {
    platform::ui::ListModel grid;
    const till::CashierQuery all{db::cashier_login, {2026, 12, 1, 0, 0, 0}, {2026, 12, 3, 23, 59, 59}};
    till::CashierTotals totals = till::show_cashier_details(db(), grid, all);
    EXPECT_EQ(grid.row_count(), 5);
    EXPECT_DOUBLE_EQ(totals.quantity, 7.5);
    EXPECT_DOUBLE_EQ(totals.amount, 16.5);
    EXPECT_EQ(grid.cell(0, "商品编号"), "010101");

    totals = till::show_cashier_summary(db(), grid, all);
    ASSERT_EQ(grid.row_count(), 2);
    EXPECT_EQ(grid.cell(0, "商品编号"), "010101");
    EXPECT_EQ(grid.cell(0, "商品名称"), "惠民矿泉水");
    EXPECT_EQ(grid.cell(0, "数量"), "4");
    EXPECT_EQ(grid.cell(0, "金额"), "6.00");
    EXPECT_EQ(grid.cell(1, "金额"), "10.50");
    EXPECT_EQ(grid.cell(1, "数量"), "3.5");
    EXPECT_DOUBLE_EQ(totals.amount, 16.5);

    // The printed report at 32 columns.
    till::CashierReport report;
    report.kind = "汇总明细";
    report.operator_number = "0001";
    report.till_number = "3";
    grid.set_cell(0, "商品名称", "可乐");
    grid.set_cell(1, "商品名称", "惠民可乐超大瓶装");
    const std::vector<std::string> lines = till::cashier_report_lines(report, grid);
    EXPECT_EQ(lines[0], "0001 - 汇总明细");
    EXPECT_EQ(lines[4],
              "货号/品名" + std::string(7, ' ') + std::string(4, ' ') + "数量" + std::string(4, ' ') + "小计");
    // Fits: one line; quantity centred in 8, amount right in 8.
    EXPECT_EQ(lines[5], "010101/可乐" + std::string(5, ' ') + "    4   " + "    6.00");
    // Too wide: the name alone, then the figures under their columns.
    EXPECT_EQ(lines[6], "010102/惠民可乐超大瓶装");
    EXPECT_EQ(lines[7], std::string(16, ' ') + "   3.5  " + "   10.50");
    EXPECT_EQ(lines[9], "数量: 7.50 件数: 2.00");
    EXPECT_EQ(lines[10], "合计: 16.50");
    for (const std::string& line : lines) EXPECT_LE(till::receipt_columns(line), 32) << line;
}

// A gift redemption's cash-back paid out of the drawer is its own checkout
// (销售返现); the hand-over's 应交现金 takes it off, and the details name it
// too, after the goods, so the list's total is the cash the drawer keeps.
TEST_F(CashierDetails, TheCashPaidBackOutsideASaleIsListedAfterTheGoods) {
    checkout("JZ9", till::cash_out_kind, "C1", "2026-12-01", "12:30:00");
    insert("客户结帐_tk",
           {{"客户结帐单编号", "JZ9"}, {"付款日期", "2026-12-01"}, {"付款金额", "5"}, {"收付方式", "现金"}});
    // Out of the range, and another cashier's: not listed.
    checkout("JZ10", till::cash_out_kind, "C1", "2026-12-04", "12:30:00");
    insert("客户结帐_tk",
           {{"客户结帐单编号", "JZ10"}, {"付款日期", "2026-12-04"}, {"付款金额", "7"}, {"收付方式", "现金"}});
    checkout("JZ11", till::cash_out_kind, "C1", "2026-12-01", "12:30:00", "别人");
    insert("客户结帐_tk",
           {{"客户结帐单编号", "JZ11"}, {"付款日期", "2026-12-01"}, {"付款金额", "9"}, {"收付方式", "现金"}});
    const till::CashierQuery all{db::cashier_login, {2026, 12, 1, 0, 0, 0}, {2026, 12, 3, 23, 59, 59}};
    for (const bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "summary" : "details");
        platform::ui::ListModel grid;
        const till::CashierTotals totals =
            summary ? till::show_cashier_summary(db(), grid, all) : till::show_cashier_details(db(), grid, all);
        ASSERT_EQ(grid.row_count(), summary ? 3 : 6);
        const int last = grid.row_count() - 1;
        EXPECT_EQ(grid.cell(last, "商品编号"), "SHJZ9");
        EXPECT_EQ(grid.cell(last, "商品名称"), "销售返现");
        EXPECT_EQ(grid.cell(last, "数量"), "");
        EXPECT_EQ(grid.cell(last, "金额"), "-5.00");
        EXPECT_EQ(grid.cell(last, 0), std::to_string(grid.row_count()));
        EXPECT_DOUBLE_EQ(totals.amount, 16.5 - 5);
        EXPECT_DOUBLE_EQ(totals.quantity, 7.5);
        till::CashierReport report;
        report.operator_number = "0001";
        const std::vector<std::string> lines = till::cashier_report_lines(report, grid);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "SHJZ9/销售返现" + std::string(13, ' ') + "-5.00"), lines.end())
            << testing::PrintToString(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "合计: 11.50"), lines.end());
    }
}

TEST(CashierTimeBoxes, StepAndWrap) {
    struct Case {
        const char* value;
        int step, kind;
        const char* expected;
    };
    const Case cases[] = {{"23", 1, 1, "00"}, {"00", -1, 1, "23"}, {"00", -1, 2, "59"},
                          {"59", 1, 3, "00"}, {"08", 1, 2, "09"},  {"x", 1, 1, "01"}};
    for (const Case& c : cases) EXPECT_EQ(till::step_time_field(c.value, c.step, c.kind), c.expected) << c.value;
}

} // namespace
