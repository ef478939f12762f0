// The maker's stand-ins without their windows, on an installed shop: the
// document and stock lists they offer, the money rows of receipts and
// payments, packaging loans and the customer rows, with what two clerks
// doing the same at once may not break.
#include "common/documents/checkout_money.h"
#include "platform/db/database.h"
#include "platform/maker/checkout_money.h"
#include "platform/maker/customer_editor.h"
#include "platform/maker/packaging_loans.h"
#include "platform/maker/pickers.h"
#include "tests/support/at_once.h"
#include "tests/support/installed_till_fixture.h"
#include "tests/support/write_faults.h"

#include <algorithm>

namespace {

using namespace platform::maker;
using common::record_checkout_money;
using platform::db::Database;
using testsupport::num;
using testsupport::Row;

// Adds helpers to the installed-shop fixture that build checkout rows and run two connections at
// once.
class StandIns : public testsupport::InstalledTillFixture {
protected:
    // A delivery's checkout as the delivery posting leaves it: 待结帐 with
    // its receivable item; the return's with its payable item.
    void delivery_checkout(const std::string& delivery, const std::string& checkout, const std::string& total) {
        insert("客户结帐", {{"客户结帐单编号", checkout},
                            {"货单编号", delivery},
                            {"状态", "待结帐"},
                            {"客户编号", "KH01"},
                            {"客户名称", "阳光幼儿园"},
                            {"结帐类型", "销售商品"}});
        insert("客户结帐_skxm",
               {{"客户结帐单编号", checkout}, {"应收款项", "销售货款"}, {"应收金额", total}, {"摘要", "x"}});
    }
    // Inserts the same checkout row for a return, but with a payable item in 客户结帐_tkxm instead of
    // a receivable one.
    void return_checkout(const std::string& sales_return, const std::string& checkout, const std::string& total) {
        insert("客户结帐", {{"客户结帐单编号", checkout},
                            {"货单编号", sales_return},
                            {"状态", "待结帐"},
                            {"客户编号", "KH01"},
                            {"客户名称", "阳光幼儿园"},
                            {"结帐类型", "销售退货"}});
        insert("客户结帐_tkxm",
               {{"客户结帐单编号", checkout}, {"应付款项", "退货货款"}, {"应付金额", total}, {"摘要", "x"}});
    }
    void customer(const std::string& number, const std::string& name) {
        insert("客户", {{"客户编号", number}, {"客户名称", name}});
    }
    // Each entry has a fixed date; the money entry is paid in 现金 and the loan entry has an empty
    // last field.
    static MoneyEntry cash(double amount) { return {"2026-12-13", amount, "现金", "收款"}; }
    static LoanEntry drums(double quantity) { return {"2026-12-13", quantity, ""}; }
    // Two clerks, each on a connection of their own, do the same at once,
    // both seen waiting for the rows `held` reads before either gets them
    // (with no `held`, only released together); the results, in no
    // particular order.
    template <typename Result, typename Act> std::vector<Result> two_clerks_at_once(const std::string& held, Act act) {
        // Each clerk writes only its own slot, so the two threads never share an element.
        std::vector<Result> results(2);
        const auto clerk_of = [&](int clerk) {
            // The clerk index is copied because it ends when clerk_of returns. The results vector
            // and act are captured by reference and live until the run finishes.
            return testsupport::AtOnce{{},
                                       [&, clerk](Database& connection) { results[clerk] = act(connection, clerk); }};
        };
        if (held.empty()) {
            // With nothing to hold, the two clerks are only started together, and the call must
            // report both as run.
            EXPECT_EQ(testsupport::run_at_once(test_db.connection_text(), 2, clerk_of), 2);
        } else {
            const testsupport::Overlap overlap =
                testsupport::run_overlapping(test_db.connection_text(), held, 2, clerk_of);
            // The overlap must report no failure and both connections opened, which shows each
            // clerk was seen waiting on the held rows.
            EXPECT_EQ(overlap.failure, "");
            EXPECT_EQ(overlap.opened, 2);
        }
        // Sorting removes the order in which the clerks finished. Expected vectors must therefore
        // be written in sorted order of the Result values.
        std::sort(results.begin(), results.end());
        return results;
    }
};

// ---- lists -------------------------------------------------------------------

TEST_F(StandIns, TheServicePickerListsAFormsDocumentsNewestFirst) {
    insert("销售订货",
           {{"销售订货单编号", "DH1"}, {"状态", "未确认"}, {"客户编号", "KH01"}, {"订货日期", "2026-12-01"}});
    insert("销售订货",
           {{"销售订货单编号", "DH2"}, {"状态", "已确认"}, {"客户编号", "KH02"}, {"客户名称", "百分之50%店"}});
    insert("销售送货", {{"销售送货单编号", "SH1"}});
    const Row dh2 = one("select [ID] from [销售订货] where [销售订货单编号]='DH2'");

    // An empty search lists every document of the form. DH2 comes first as the newest, and each
    // reply is ID|number||.
    const PickerList orders = document_rows(db, "销售订货", "");
    EXPECT_EQ(orders.columns, (std::vector<std::string>{"销售订货单编号", "状态", "订货日期", "客户编号", "客户名称"}));
    ASSERT_EQ(orders.rows.size(), 2u);
    EXPECT_EQ(orders.rows[0].cells[0], "DH2");
    EXPECT_EQ(orders.rows[0].reply, dh2.at("ID") + "|DH2||");
    EXPECT_EQ(orders.rows[1].cells[0], "DH1");

    // A search matches what the list shows, a wildcard as typed.
    EXPECT_EQ(document_rows(db, "销售订货", "50%").rows.size(), 1u);
    // Both rows match because the search also looks at the customer number column, KH01 and KH02.
    EXPECT_EQ(document_rows(db, "销售订货", "KH0").rows.size(), 2u);
    EXPECT_TRUE(document_rows(db, "销售订货", "_").rows.empty());
    // A form nobody configured, or a name that tries to be a statement.
    EXPECT_TRUE(document_rows(db, "没有的表单", "").rows.empty());
    // The injected text is taken as a form name, which is not configured, so nothing is listed.
    EXPECT_TRUE(document_rows(db, "销售订货' or '1'='1", "").rows.empty());
}

TEST_F(StandIns, TheStockWarehousePickerAnswersWarehouseSpecAndBarcode) {
    load_shop();
    insert("shop_num_hp", {{"商品编号", "A"}, {"分仓", "二号仓"}, {"规格", "箱"}, {"条形码", "6901X"}, {"数量", "4"}});
    insert("shop_num_hp", {{"商品编号", "A"}, {"分仓", "一号仓"}, {"规格", "瓶"}, {"条形码", "6901"}, {"数量", "9"}});
    insert("shop_num_hp", {{"商品编号", "B"}, {"分仓", "一号仓"}, {"条形码", "6902"}, {"数量", "1"}});
    // Only goods A's two rows are listed, not B's. The 一号仓 row comes first in the list.
    const PickerList rows = stock_detail_rows(db, "A");
    ASSERT_EQ(rows.rows.size(), 2u);
    const Row first = one("select [ID] from shop_num_hp where [分仓]='一号仓' and [商品编号]='A'");
    // The reply is ID|warehouse|spec|barcode, and the last shown cell is the quantity.
    EXPECT_EQ(rows.rows[0].reply, first.at("ID") + "|一号仓|瓶|6901");
    EXPECT_EQ(rows.rows[0].cells.back(), "9");
    // The optional second argument keeps only rows with that spec: 箱 leaves the 二号仓 row.
    EXPECT_EQ(stock_detail_rows(db, "A", "箱").rows.size(), 1u);
    // An empty goods number lists nothing.
    EXPECT_TRUE(stock_detail_rows(db, "").rows.empty());
}

TEST_F(StandIns, ThePriceListShowsEachGoodsNameAndPrices) {
    load_shop();
    insert("cost_shop",
           {{"商品编号", "A"}, {"规格", "瓶"}, {"条形码", "6901"}, {"公共报价", "2.5"}, {"商品成本", "1.2"}});
    insert("cost_shop", {{"商品编号", "B"}, {"条形码", "6902"}, {"公共报价", "8"}});
    const PickerList all = price_list_rows(db, "");
    ASSERT_EQ(all.rows.size(), 2u);
    // The goods name comes from the loaded shop, not from cost_shop. The prices are shown with
    // three decimals, so 2.5 becomes 2.500 and 1.2 becomes 1.200.
    EXPECT_EQ(all.rows[0].cells, (std::vector<std::string>{"A", "矿泉水", "瓶", "6901", "2.500", "1.200"}));
    // The search matches goods names as well as barcodes.
    ASSERT_EQ(price_list_rows(db, "薯片").rows.size(), 1u);
    EXPECT_EQ(price_list_rows(db, "薯片").rows[0].cells[0], "B");
    EXPECT_EQ(price_list_rows(db, "6901").rows.size(), 1u);
    // A bare % matches nothing because it is taken as text.
    EXPECT_TRUE(price_list_rows(db, "%").rows.empty());
}

// ---- receipts and payments ------------------------------------------------------

TEST_F(StandIns, ReceiptsAndPaymentsAreCheckedAgainstWhatIsStillOpen) {
    delivery_checkout("SH1", "JZ1", "100");
    insert("list_sk_skyh", {{"货单编号", "SH1"}, {"总金额", "100"}, {"优惠金额", "10"}, {"已收金额", "0"}});
    return_checkout("TH1", "JZ2", "30");
    struct Case {
        MoneyKind kind;
        const char* document;
        double amount;
        MoneyResult result;
    };
    // The cases run in order against one open amount of 100 less a discount of 10, so 90 is open.
    // 50 leaves 40, 40.004 takes what is left, and after that even 0.01 is too much.
    const Case cases[] = {
        {MoneyKind::receipt, "SH1", 0, MoneyResult::not_above_zero},
        {MoneyKind::receipt, "SH1", -5, MoneyResult::not_above_zero},
        {MoneyKind::receipt, "SH1", 90.01, MoneyResult::above_open}, // 100 less the discount of 10
        {MoneyKind::receipt, "SH1", 50, MoneyResult::recorded},
        {MoneyKind::receipt, "SH1", 40.004, MoneyResult::recorded},  // 40.00: exactly what is open
        {MoneyKind::receipt, "SH1", 0.01, MoneyResult::above_open},
        {MoneyKind::receipt, "TH1", 10, MoneyResult::above_open},    // a return has no receivable: nothing open
        {MoneyKind::payment, "TH1", 30, MoneyResult::recorded},
        {MoneyKind::payment, "SH9", 1, MoneyResult::no_checkout},
        {MoneyKind::payment, "", 1, MoneyResult::no_checkout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " " + std::to_string(c.amount));
        EXPECT_EQ(record_checkout_money(db, c.kind, c.document, cash(c.amount)), c.result);
    }

    // Only the two recorded receipts are stored, 50 then 40; the 40.004 is stored as 40.
    const std::vector<Row> receipts = rows("select * from [客户结帐_sk] order by [ID]");
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[0].at("客户结帐单编号"), "JZ1");
    EXPECT_DOUBLE_EQ(num(receipts[1].at("收款金额")), 40);
    EXPECT_EQ(receipts[0].at("收付方式"), "现金");
    const Row delivery = one("select * from [客户结帐] where [客户结帐单编号]='JZ1'");
    // Once nothing is open the checkout becomes 已结帐. 应收帐款 keeps the full 100, while 实收帐款 and 已收金额
    // both hold the 90 actually received.
    EXPECT_EQ(delivery.at("状态"), "已结帐");
    EXPECT_DOUBLE_EQ(num(delivery.at("应收帐款")), 100);
    EXPECT_DOUBLE_EQ(num(delivery.at("实收帐款")), 90);
    EXPECT_DOUBLE_EQ(num(one("select * from list_sk_skyh").at("已收金额")), 90);

    const Row payment = one("select * from [客户结帐_tk]");
    EXPECT_EQ(payment.at("客户结帐单编号"), "JZ2");
    EXPECT_DOUBLE_EQ(num(payment.at("付款金额")), 30);
    const Row returned = one("select * from [客户结帐] where [客户结帐单编号]='JZ2'");
    EXPECT_EQ(returned.at("状态"), "已结帐");
    EXPECT_DOUBLE_EQ(num(returned.at("应付帐款")), 30);
    EXPECT_DOUBLE_EQ(num(returned.at("实付帐款")), 30);
    const CheckoutMoney left = read_checkout_money(db, MoneyKind::receipt, "SH1");
    EXPECT_NEAR(left.open(), 0, 1e-9);
}

TEST_F(StandIns, AReceiptWhoseWriteFailsLeavesNothing) {
    delivery_checkout("SH1", "JZ1", "100");
    insert("list_sk_skyh", {{"货单编号", "SH1"}, {"总金额", "100"}, {"优惠金额", "0"}, {"已收金额", "0"}});
    // Installs faults on the three tables a receipt writes. fail_write_at then picks which
    // numbered write fails, and 0 turns failing off.
    ASSERT_TRUE(testsupport::install_write_faults(db, {"客户结帐_sk", "客户结帐", "list_sk_skyh"})) << db.last_error();
    // Fails each of the three writes in turn. Each time the receipt row, the checkout state and
    // the received sum must all be as they were before.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(testsupport::fail_write_at(db, step));
        EXPECT_EQ(record_checkout_money(db, MoneyKind::receipt, "SH1", cash(60)), MoneyResult::failed);
        // Failing is turned off before the checks so that the checks themselves cannot be failed.
        ASSERT_TRUE(testsupport::fail_write_at(db, 0));
        EXPECT_EQ(count("客户结帐_sk"), 0);
        EXPECT_EQ(one("select [状态] from [客户结帐]").at("状态"), "待结帐");
        EXPECT_DOUBLE_EQ(num(one("select * from list_sk_skyh").at("已收金额")), 0);
    }
    // With failing off, the same receipt now records, which shows the failed tries left nothing
    // open or locked.
    EXPECT_EQ(record_checkout_money(db, MoneyKind::receipt, "SH1", cash(60)), MoneyResult::recorded);
}

TEST_F(StandIns, TwoClerksTakingTheLastOfADeliveryAtOnceRecordItOnce) {
    delivery_checkout("SH1", "JZ1", "100");
    const auto results = two_clerks_at_once<MoneyResult>(
        "select * from [客户结帐] where [客户结帐单编号]='JZ1'", [](Database& connection, int) {
            return record_checkout_money(connection, MoneyKind::receipt, "SH1", cash(100));
        });
    // recorded must sort before above_open for this expected order to hold.
    EXPECT_EQ(results, (std::vector<MoneyResult>{MoneyResult::recorded, MoneyResult::above_open}));
    EXPECT_EQ(count("客户结帐_sk"), 1);
    EXPECT_DOUBLE_EQ(num(one("select * from [客户结帐]").at("实收帐款")), 100);
}

// ---- packaging loans -------------------------------------------------------------

TEST_F(StandIns, ACustomerBringsBackNoMoreDrumsThanItHas) {
    customer("KH01", "阳光幼儿园");
    customer("KH02", "红星超市");
    EXPECT_EQ(record_packaging_loan(db, LoanKind::lend, "KH01", drums(3)), LoanResult::recorded);
    EXPECT_EQ(record_packaging_loan(db, LoanKind::lend, "KH02", drums(5)), LoanResult::recorded);
    EXPECT_EQ(record_packaging_loan(db, LoanKind::bring_back, "KH01", drums(2)), LoanResult::recorded);
    // After lending 3 and bringing back 2 only 1 is out, so bringing back 2 is refused.
    EXPECT_EQ(record_packaging_loan(db, LoanKind::bring_back, "KH01", drums(2)), LoanResult::more_than_out);
    EXPECT_EQ(record_packaging_loan(db, LoanKind::lend, "KH01", drums(0)), LoanResult::not_above_zero);
    EXPECT_EQ(record_packaging_loan(db, LoanKind::lend, "KH99", drums(1)), LoanResult::unknown_customer);
    // The injected text is looked up as a customer number and matches no customer.
    EXPECT_EQ(record_packaging_loan(db, LoanKind::lend, "KH01' or '1'='1", drums(1)), LoanResult::unknown_customer);

    const PackagingBalance balance = read_packaging_balance(db, "KH01");
    EXPECT_TRUE(balance.known);
    EXPECT_EQ(balance.customer_name, "阳光幼儿园");
    EXPECT_DOUBLE_EQ(balance.out(), 1);
    EXPECT_DOUBLE_EQ(read_packaging_balance(db, "KH02").out(), 5);
    // Only the three recorded loans add rows; every refused call writes nothing.
    EXPECT_EQ(count("list_bzt"), 3);
}

TEST_F(StandIns, TwoClerksBookingTheLastDrumBackAtOnceBookItOnce) {
    customer("KH01", "阳光幼儿园");
    ASSERT_EQ(record_packaging_loan(db, LoanKind::lend, "KH01", drums(1)), LoanResult::recorded);
    // Both clerks wait on the customer row. The one that comes second finds no drum out.
    const auto results =
        two_clerks_at_once<LoanResult>("select * from [客户] where [客户编号]='KH01'", [](Database& connection, int) {
            return record_packaging_loan(connection, LoanKind::bring_back, "KH01", drums(1));
        });
    EXPECT_EQ(results, (std::vector<LoanResult>{LoanResult::recorded, LoanResult::more_than_out}));
    EXPECT_DOUBLE_EQ(read_packaging_balance(db, "KH01").out(), 0);
}

// ---- customers --------------------------------------------------------------------

TEST_F(StandIns, CustomersAreSavedWithAUniqueNumber) {
    const long long installed = count("客户"); // the walk-in customer
    const CustomerSave created = save_customer(
        db, 0, {{"客户编号", " KH01 "}, {"客户名称", "阳光'幼儿园"}, {"累计信用额度", "5000"}, {"当月信用额度", ""}});
    ASSERT_EQ(created.result, CustomerResult::saved);
    const StoredCustomer stored = read_customer(db, "KH01");
    EXPECT_EQ(stored.id, created.id);
    EXPECT_EQ(stored.values.at("客户名称"), "阳光'幼儿园");
    EXPECT_EQ(stored.values.at("累计信用额度"), "5000");
    EXPECT_EQ(stored.values.at("当月信用额度"), "");

    struct Case {
        long long id;
        CustomerValues values;
        CustomerResult result;
    };
    // An id of 0 creates a customer and any other id edits that row. A number held by another
    // customer is refused on create and on edit alike, while keeping a customer's own number is
    // allowed. An id with no row gives not_found.
    const Case cases[] = {
        {0, {{"客户编号", "KH01"}, {"客户名称", "另一家"}}, CustomerResult::number_taken},
        {0, {{"客户编号", "KH02"}, {"客户名称", " "}}, CustomerResult::incomplete},
        {0, {{"客户编号", ""}, {"客户名称", "无编号"}}, CustomerResult::incomplete},
        {0, {{"客户编号", "KH02"}, {"客户名称", "红星"}, {"累计信用额度", "12abc"}}, CustomerResult::not_a_number},
        {0, {{"客户编号", "KH02"}, {"客户名称", "红星"}}, CustomerResult::saved},
        {created.id, {{"客户编号", "KH02"}, {"客户名称", "阳光幼儿园"}}, CustomerResult::number_taken},
        {created.id, {{"客户编号", "KH01"}, {"客户名称", "阳光幼儿园"}, {"电话1", "8888"}}, CustomerResult::saved},
        {created.id + 100, {{"客户编号", "KH03"}, {"客户名称", "已删除"}}, CustomerResult::not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.at("客户编号") + "/" + c.values.at("客户名称"));
        EXPECT_EQ(save_customer(db, c.id, c.values).result, c.result);
    }
    // Only KH01 and the KH02 case add rows; the refused cases and the edit add none.
    EXPECT_EQ(count("客户"), installed + 2);
    const StoredCustomer edited = read_customer(db, "KH01");
    EXPECT_EQ(edited.id, created.id);
    EXPECT_EQ(edited.values.at("客户名称"), "阳光幼儿园");
    EXPECT_EQ(edited.values.at("电话1"), "8888");
}

TEST_F(StandIns, TwoClerksCreatingTheSameCustomerNumberAtOnceStoreItOnce) {
    const long long installed = count("客户");
    // The number is not stored yet: no row to hold.
    const auto results = two_clerks_at_once<CustomerResult>("", [](Database& connection, int clerk) {
        // Each clerk uses a name of its own, so only the customer number clashes between them.
        return save_customer(connection, 0, {{"客户编号", "KH07"}, {"客户名称", "客户" + std::to_string(clerk)}})
            .result;
    });
    // The second save of KH07 must be refused even though neither clerk saw the number stored when
    // it started.
    EXPECT_EQ(results, (std::vector<CustomerResult>{CustomerResult::saved, CustomerResult::number_taken}));
    EXPECT_EQ(count("客户"), installed + 1);
}

} // namespace
