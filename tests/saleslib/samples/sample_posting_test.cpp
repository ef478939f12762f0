// The sample delivery's confirmation writes its operation-log row in the
// same transaction as the document and its stock-out: a write that fails at
// any step leaves neither the document nor the log. A transfer is not logged.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/posting_fixture.h"
#include "tests/support/write_faults.h"

#include <functional>

namespace library_posting_test {
namespace {

using common::post_mode;
using common::save_mode;
using saleslib::posting_posted;
using saleslib::posting_refused;
using saleslib::posting_saved;

// Counts the writes a sample confirmation makes by failing each one in turn, and checks that a
// failure at any write leaves the watched tables unchanged.
class SampleConfirmationWriteFailureTest : public LibraryPostingFixture {
protected:
    // These tables are both the ones given write faults and the ones compared before and after
    // each attempt.
    static constexpr const char* tables[] = {"样品送货", "样品送货明细", "销售订货",
                                             "商品出库", "商品出库明细", "list_log"};
    // Joins every column=value of every row in ID order, so any added, removed or changed row
    // alters the text.
    std::string snapshot() {
        std::string text;
        for (const char* table : tables)
            for (const Row& row : rows(std::string("select * from [") + table + "] order by [ID]"))
                for (const auto& [column, value] : row) text += column + "=" + value + ";";
        return text;
    }
    // The test reads the document number back from the input after posting.
    saleslib::SampleDeliveryInput sample_input() {
        saleslib::SampleDeliveryInput input = LibraryPostingFixture::sample_input();
        input.样品送货单编号 = "preview-YP";
        return input;
    }
    // Plans with the main warehouse, then saves in post mode with that plan. The input is passed
    // by reference so the save can fill it.
    saleslib::PostingResult confirm(saleslib::SampleDeliveryInput& input, const platform::ui::ListModel& lines) {
        return saleslib::save_sample_delivery_document(
            db, input, lines, post_mode,
            saleslib::plan_sample_delivery_document(db, input, lines, post_mode, warehouse(db::main_warehouse)));
    }
    std::vector<Row> log_rows() {
        return rows("select [业务对象],[业务项目],[业务内容] from [list_log] order by [ID]");
    }
};

TEST_F(SampleConfirmationWriteFailureTest, ASampleConfirmationIsLoggedWithItAndLeavesNothingWhereverAWriteFails) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8"}});
    // An order the sample is delivered against: its links are written too.
    saleslib::SalesOrderInput order = order_input(lines);
    // The order is saved as a draft. The log is then cleared, so only rows from the confirmation
    // are counted.
    ASSERT_EQ(saleslib::save_sales_order(db, order, lines, save_mode), posting_saved);
    run("delete from [list_log]");

    ASSERT_TRUE(testsupport::install_write_faults(db, std::vector<std::string>(std::begin(tables), std::end(tables))))
        << db.last_error();
    int failures = 0;
    saleslib::SampleDeliveryInput input;
    // Attempt n fails at write n. A refused attempt must leave the snapshot unchanged and
    // input.document_saved false. The first n that posts means every write of the confirmation
    // went through.
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 60) << "the confirmation never went through";
        const std::string before = snapshot();
        ASSERT_TRUE(testsupport::fail_write_at(db, n));
        // A fresh input is built for each attempt because confirm writes into the one it is given.
        input = sample_input();
        input.销售订货单编号 = order.销售订货单编号;
        const saleslib::PostingResult result = confirm(input, lines);
        if (result == posting_posted) break;
        EXPECT_EQ(result, posting_refused) << n;
        EXPECT_EQ(snapshot(), before) << "write " << n;
        EXPECT_FALSE(input.document_saved) << n;
        ++failures;
    }
    // The failing write is set to 0 before the later posts.
    ASSERT_TRUE(testsupport::fail_write_at(db, 0));
    // More than four refusals mean the confirmation makes at least five writes, all undone
    // together.
    EXPECT_GT(failures, 4);

    EXPECT_EQ(document("样品送货", "样品送货单编号", input.样品送货单编号).at("状态"), "已处理");
    EXPECT_EQ(log_rows(), (std::vector<Row>{{{"业务对象", "K001"},
                                             {"业务项目", "样品送货"},
                                             {"业务内容", "样品送货单编号：" + input.样品送货单编号}}}));

    // A draft stored first is logged as changed when confirmed; a transfer is not logged.
    run("delete from [list_log]");
    saleslib::SampleDeliveryInput draft = sample_input();
    // A draft save writes no log row.
    ASSERT_EQ(saleslib::save_sample_delivery_document(db, draft, lines, save_mode), saleslib::posting_saved);
    EXPECT_TRUE(log_rows().empty());
    // Confirming the stored draft logs it under 修改样品送货.
    ASSERT_EQ(confirm(draft, lines), posting_posted);
    saleslib::TransferDeliveryInput transfer;
    transfer.调拨送货单编号 = "preview-DB";
    transfer.状态 = "未处理";
    transfer.调拨对象 = "二店";
    ASSERT_EQ(
        saleslib::save_transfer_delivery_document(
            db, transfer, lines, post_mode,
            saleslib::plan_transfer_delivery_document(db, transfer, lines, post_mode, warehouse(db::main_warehouse))),
        posting_posted);
    // The only row left after the transfer is the draft's, because the transfer adds none.
    EXPECT_EQ(log_rows(), (std::vector<Row>{{{"业务对象", "K001"},
                                             {"业务项目", "修改样品送货"},
                                             {"业务内容", "样品送货单编号：" + draft.样品送货单编号}}}));
}

} // namespace
} // namespace library_posting_test
