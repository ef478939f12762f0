// Every document writer stores a new document under the number (and a sales
// document under the group serial) its posting reserved beforehand and never
// draws one itself: a new document handed none is refused loudly (the error
// log and the SQL-error dialog), and nothing is written, no serial advanced.
#include "common/data_access.h"
#include "common/documents/checkout.h"
#include "common/documents/delivery.h"
#include "common/documents/gift_issues.h"
#include "common/documents/posting_mode.h"
#include "common/documents/sales_order.h"
#include "common/documents/sales_return.h"
#include "common/documents/stock_in.h"
#include "common/documents/writing.h"
#include "platform/db/database.h"
#include "platform/ui/core/list_model.h"
#include "tests/common/stock/stock_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct WriterCase {
    std::string form;
    std::function<bool(platform::db::Database&)> write;
};

class WriterWithoutNumberTest : public stock_test::StockFixture {
protected:
    // Each case's write is refused inside a transaction with `missing`
    // named in the error log and one SQL-error dialog, and leaves no header
    // row; no serial (document or group) moved.
    void expect_each_refused(const std::vector<WriterCase>& cases, const std::string& missing) {
        const std::string serials_before = serials();
        for (const WriterCase& c : cases) {
            SCOPED_TRACE(c.form);
            dialogs_.clear();
            ASSERT_TRUE(db().begin());
            EXPECT_FALSE(c.write(db()));
            db().rollback();
            EXPECT_EQ(dialogs_.size(), 1u);
            const std::vector<platform::files::ErrorLogRecord> logged = error_log();
            ASSERT_FALSE(logged.empty());
            EXPECT_NE(logged.back().message.find("新" + c.form + missing), std::string::npos) << logged.back().message;
            EXPECT_EQ(number("select count(*) from [" + common::header_table_of_form(db(), c.form) + "]"), 0);
        }
        EXPECT_EQ(serials(), serials_before);
    }

private:
    std::string serials() {
        std::string text;
        for (const char* table : {"setup_biaodan", "setup_biaodan_z"}) {
            platform::db::RecordSet records =
                db().query("select [流水] from [" + std::string(table) + "] order by [ID]");
            for (bool more = records.first(); more; more = records.next()) text += records.text(1) + ";";
        }
        return text;
    }
};

TEST_F(WriterWithoutNumberTest, ANewDocumentHandedNoNumberIsRefusedAndNothingIsDrawn) {
    const platform::ui::ListModel no_lines;
    const std::vector<WriterCase> cases = {
        {"销售订货",
         [&](platform::db::Database& db) {
             common::SalesOrderRecord order;
             return common::save_sales_order(db, order, no_lines, common::save_mode, false);
         }},
        {"销售送货",
         [&](platform::db::Database& db) {
             common::SalesDeliveryRecord delivery;
             delivery.link_order = false;
             return common::save_sales_delivery(db, delivery, no_lines, common::save_mode, false);
         }},
        {"商品出库",
         [&](platform::db::Database& db) {
             common::StockOutRecord stock_out;
             stock_out.link_order = false;
             return common::save_stock_out(db, stock_out, no_lines, common::save_mode, false);
         }},
        {"客户结帐",
         [&](platform::db::Database& db) {
             common::CustomerCheckoutRecord checkout;
             const common::CheckoutGrids grids{no_lines, no_lines, no_lines, no_lines, no_lines};
             return common::save_customer_checkout(db, checkout, grids, common::save_mode, false);
         }},
        {"商品入库",
         [&](platform::db::Database& db) {
             common::StockInRecord stock_in;
             return common::post_stock_in(db, stock_in, {}, "销售退货");
         }},
        {"销售退货",
         [&](platform::db::Database& db) {
             common::SalesReturnRecord header;
             return common::save_sales_return(db, header, no_lines, false, "其他", false);
         }},
        // A gift issue of its own reserves its number apart; one a posting
        // hands out inside its transaction must have been handed one.
        {"会员赠品",
         [&](platform::db::Database& db) {
             platform::ui::ListModel lines;
             std::string number;
             return common::save_member_gift_issue(db, "KJ1", number, "已结帐", "销售商品", "前台发放", "KJ1", "未兑换",
                                                   "HY01", "M1", "王芳", "2024-3-7", "收银员", lines, 1,
                                                   0) == common::GiftIssueResult::posted;
         }},
        {"商品赠品",
         [&](platform::db::Database& db) {
             platform::ui::ListModel lines;
             std::string number;
             return common::save_gift_collection_slip(db, "KJ1", number, "已结帐", "销售商品", "前台发放", "KJ1",
                                                      "未兑换", "01", "A", "矿泉水", "2024-3-7", "收银员", lines, 1,
                                                      0) == common::GiftIssueResult::posted;
         }},
    };
    expect_each_refused(cases, "单据没有预留的单据编号");
}

// The sales documents with a group serial: a new order, delivery or return
// handed its number but no group serial is refused as well; the writer
// never advances one inside the posting.
TEST_F(WriterWithoutNumberTest, ANewSalesDocumentHandedNoGroupSerialIsRefused) {
    const platform::ui::ListModel no_lines;
    const std::vector<WriterCase> cases = {
        {"销售订货",
         [&](platform::db::Database& db) {
             common::SalesOrderRecord order;
             order.销售订货单编号 = "SO-NO-SERIAL";
             return common::save_sales_order(db, order, no_lines, common::save_mode, false);
         }},
        {"销售送货",
         [&](platform::db::Database& db) {
             common::SalesDeliveryRecord delivery;
             delivery.销售送货单编号 = "SD-NO-SERIAL";
             delivery.link_order = false;
             return common::save_sales_delivery(db, delivery, no_lines, common::save_mode, false);
         }},
        {"销售退货",
         [&](platform::db::Database& db) {
             common::SalesReturnRecord header;
             header.销售退货单编号 = "SR-NO-SERIAL";
             return common::save_sales_return(db, header, no_lines, false, "其他", false);
         }},
    };
    expect_each_refused(cases, "单据没有预留的分组流水号");
}

} // namespace
