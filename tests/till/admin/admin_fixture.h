// A program folder with the installation data and the cashier signed in,
// for the administration routines, with the books kept
// (tests/support/books.h): the checkouts a test plants, each with the money
// rows its totals say, and what the hand-over then writes must balance
// when the test ends.
#pragma once

#include "db/installation_data.h"
#include "platform/print/print_document.h"
#include "platform/text/text.h"
#include "tests/common/ui/program_home.h"
#include "tests/support/books.h"
#include "till/checkout/receipt.h"

#include <string>
#include <utility>
#include <vector>

namespace admin_test {

using Values = std::vector<std::pair<std::string, std::string>>;

// The receipt printer of a test: keeps what was printed.
class RecordingPrinter : public till::ReceiptDevices {
public:
    void print_receipt(const platform::print::TextDocument& receipt) override { printed.push_back(receipt); }
    void print_form(const std::string&, const std::string&, const std::string&) override {}
    std::vector<platform::print::TextDocument> printed;
};

// A checkout's money rows, each table's rows as (column, value) pairs
// without the checkout's number.
struct MoneyRows {
    std::vector<Values> receivable_items = {}, receipts = {}, payable_items = {}, payments = {};
};

class AdminHome : public common_windows_test::ProgramHome {
    testsupport::KeptBooks books_;

protected:
    testsupport::Content content() const override { return testsupport::Content::Installed; }
    void SetUp() override {
        ProgramHome::SetUp();
        if (HasFatalFailure()) return;
        write_user(db::cashier_login);
        books_.keep(db());
    }
    void TearDown() override {
        books_.check(db(), "when the test ended");
        books_.leave();
        ProgramHome::TearDown();
    }

    // The test's own writes, counted by the books as planted.
    void run(const std::string& statement) {
        ASSERT_TRUE(books_.own_write(db(), statement, [&] { return db().execute(statement); }))
            << statement << ": " << db().last_error();
    }
    void insert(const std::string& table, const Values& values) {
        ASSERT_TRUE(books_.own_write(db(), table, [&] {
            return common::db_insert(db(), table, common::sql_values(db(), table, values));
        })) << db().last_error();
    }
    // The test's own writes from here to the scope's end, nothing else run
    // between them, counted by the books as one (KeptBooks::planting_begins).
    testsupport::Planting planting() { return testsupport::Planting(books_, db()); }

    void checkout(const std::string& number, const std::string& kind, const std::string& customer,
                  const std::string& date = "2026-12-01", const std::string& time = "10:00:00",
                  const std::string& operator_name = db::cashier_login, const std::string& state = "已结帐") {
        insert("客户结帐", {{"客户结帐单编号", number},
                            {"状态", state},
                            {"结存状态", "未结存"},
                            {"结帐类型", kind},
                            {"结帐日期", date},
                            {"结帐时间", time},
                            {"客户编号", customer},
                            {"客户名称", "客户" + customer},
                            {"货单编号", "SH" + number},
                            {"发票号码", "FP" + number},
                            {"结帐方式", "现金"},
                            {"操作员", operator_name},
                            {"营业员", "张三"}});
    }

    // Adds money rows to the checkout and sets its header's four totals to
    // the sums of all its rows, as a posting writes them.
    void money(const std::string& number, const MoneyRows& rows) {
        const testsupport::Planting planted = planting();
        struct Table {
            const char* suffix;
            const std::vector<Values>& rows;
            const char* amount;
            const char* total;
        };
        const Table tables[] = {{"_skxm", rows.receivable_items, "应收金额", "应收帐款"},
                                {"_sk", rows.receipts, "收款金额", "实收帐款"},
                                {"_tkxm", rows.payable_items, "应付金额", "应付帐款"},
                                {"_tk", rows.payments, "付款金额", "实付帐款"}};
        Values totals;
        for (const Table& table : tables) {
            const std::string name = std::string("客户结帐") + table.suffix;
            for (const Values& row : table.rows) {
                Values values = {{"客户结帐单编号", number}};
                values.insert(values.end(), row.begin(), row.end());
                insert(name, values);
                if (HasFatalFailure()) return;
            }
            const std::string sum = common::db_read_field_sql(
                db(),
                "select sum([" + std::string(table.amount) + "]) as [total] from " + common::sql_table(name) +
                    " where " + common::sql_eq(db(), "客户结帐单编号", number),
                "total");
            totals.emplace_back(table.total, platform::text::number_text(platform::text::to_number(sum)));
        }
        run("update " + common::sql_table("客户结帐") + " set " + common::sql_assign(db(), "客户结帐", totals) +
            " where " + common::sql_eq(db(), "客户结帐单编号", number));
    }

    std::string field(const std::string& table, const std::string& column, const std::string& where) {
        return common::db_read_field_where(db(), table, column, where);
    }
};

} // namespace admin_test
