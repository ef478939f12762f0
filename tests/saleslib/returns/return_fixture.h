// The back office's sales returns on the postings' shop: a delivery posted
// through the library, then returned through save_sales_return_document.
// The warehouse picker and the per-line question are answered through the
// scripted prompter.
#pragma once

#include "common/documents/posting_mode.h"
#include "saleslib/documents/return_posting.h"
#include "tests/saleslib/posting_fixture.h"

#include <string>
#include <vector>

namespace return_test {

using library_posting_test::Line;
namespace shop = testsupport::shop;
using common::post_mode;
using common::save_mode;
using saleslib::posting_posted;
using saleslib::posting_refused;
using saleslib::posting_saved;
using testsupport::num;
using testsupport::Row;

class ReturnFixture : public library_posting_test::LibraryPostingFixture {
protected:
    // The lines as the windows hold them, each with the spec number GG1 and
    // the package spec 标准装 (the spec of every line is then known and no
    // spec picker is shown).
    static platform::ui::ListModel lines(const std::vector<Line>& typed) {
        platform::ui::ListModel model = grid(typed);
        for (int row = 0; row < model.row_count(); ++row) {
            model.set_cell(row, "规格编号", "GG1");
            model.set_cell(row, "包装规格", "标准装");
        }
        return model;
    }

    // A delivery of the lines posted with its stock-out (main warehouse)
    // and checkout; its number. The stock-out is left pending, or shipped:
    // set 已出库 as the warehouse's processing sets it (the stock that
    // processing would take out is left as it is, so a test's stock figures
    // count what the returns bring back).
    std::string delivered(const platform::ui::ListModel& delivery_lines, bool shipped = true) {
        close_questions();
        saleslib::DeliveryInput input = delivery_input(delivery_lines);
        EXPECT_EQ(
            saleslib::save_delivery_document(
                db, input, delivery_lines, post_mode,
                saleslib::plan_delivery_document(db, input, delivery_lines, post_mode, warehouse(db::main_warehouse))),
            posting_posted);
        prompts.clear();
        if (shipped)
            run("update [商品出库] set [状态]=" + db.literal("已出库") + " where " +
                common::sql_eq(db, "凭证单号", input.销售送货单编号));
        return input.销售送货单编号;
    }

    saleslib::SalesReturnInput return_input(const platform::ui::ListModel& returned, const std::string& delivery) {
        saleslib::SalesReturnInput input;
        input.销售退货单编号 = "preview-TH";
        input.状态 = "未处理";
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.电话 = "0571-1234";
        input.联系人 = "李明";
        input.业务员 = "张伟";
        input.退货日期 = {2024, 3, 12};
        input.备注 = "包装破损";
        input.销售送货单编号 = delivery;
        input.退货总额 = total_of(returned);
        return input;
    }

    // Posts with the warehouse picked and the per-line question answered
    // Cancel (every line into that warehouse).
    saleslib::PostingResult post(saleslib::SalesReturnInput& input, const platform::ui::ListModel& returned,
                                 const std::string& warehouse_name = db::main_warehouse) {
        prompts.answer_pick("1|" + warehouse_name + "||").answer_cancel();
        return saleslib::save_sales_return_document(db, input, returned, post_mode);
    }

    double stock_of(const testsupport::Goods& goods, const std::string& warehouse_name = db::main_warehouse) {
        return num(one("select sum([数量]) as [n] from [shop_num_hp] where " +
                       common::sql_eq(db, "商品编号", goods.item) + " and " +
                       common::sql_eq(db, "分仓", warehouse_name))
                       .at("n"));
    }

    int returns_stored() { return count("销售退货"); }
};

} // namespace return_test
