// The posting fixture's shop with what the product sale needs: a second
// warehouse, the window's input record, the stock-out warehouse the library
// keeps, and readers of the stock and of everything a sale writes.
#pragma once

#include "saleslib/core/library_context.h"
#include "saleslib/documents/product_sale_posting.h"
#include "tests/saleslib/posting_fixture.h"

#include <string>

namespace product_sale_test {

using namespace library_posting_test;

inline constexpr const char* second_warehouse = "二号仓";

class ProductSaleFixture : public LibraryPostingFixture {
protected:
    void SetUp() override {
        LibraryPostingFixture::SetUp();
        if (HasFatalFailure()) return;
        saleslib::reset_library_context();
        saleslib::library_context().stockout.stockout_warehouse = db::main_warehouse;
    }
    void TearDown() override {
        saleslib::reset_library_context();
        LibraryPostingFixture::TearDown();
    }

    saleslib::ProductSaleInput sale_input(const platform::ui::ListModel& lines) {
        saleslib::ProductSaleInput input;
        input.销售订货单编号 = "preview-DH";
        input.状态 = "未确认";
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.送货地址 = "人民路1号";
        input.电话 = "0571-1234";
        input.联系人 = "陈静";
        input.订货日期 = {2024, 3, 7};
        input.交货日期 = {2024, 3, 9};
        input.营业员 = "刘洋";
        input.业务员 = "张伟";
        input.订货总额 = total_of(lines);
        return input;
    }

    // The reply of 选择商品明细分仓 for the goods' stock row in `warehouse`.
    std::string detail_reply(const testsupport::Goods& goods, const std::string& warehouse) {
        const Row row = one("select [ID],[规格],[条形码] from shop_num_hp where [商品编号]=" + db.literal(goods.item) +
                            " and [分仓]=" + db.literal(warehouse));
        return row.at("ID") + "|" + warehouse + "|" + row.at("规格") + "|" + row.at("条形码");
    }

    // [数量] of the goods' stock in a warehouse, as a number.
    double stock_of(const testsupport::Goods& goods, const std::string& warehouse = db::main_warehouse) {
        const std::vector<Row> found =
            rows("select [数量] from shop_num_hp where [商品编号]=" + db.literal(goods.item) +
                 " and [分仓]=" + db.literal(warehouse));
        double total = 0;
        for (const Row& row : found) total += testsupport::num(row.at("数量"));
        return total;
    }

    // Everything a product sale writes, row by row, with the numbering
    // serials unless told otherwise (a posting that failed after reserving
    // its numbers leaves a gap, never a duplicate).
    std::string snapshot(bool with_serials = true) {
        std::string text = with_serials ? serials() : std::string();
        for (const char* table :
             {"销售订货", "销售订货明细", "销售送货", "销售送货明细", "商品出库", "商品出库明细", "客户结帐",
              "客户结帐明细", "客户结帐_skxm", "list_sk_skyh", "list_log", "shop_num_hp", "jcb_shop_hp"})
            for (const Row& row : rows(std::string("select * from [") + table + "] order by [ID]"))
                for (const auto& [column, value] : row) text += column + "=" + value + ";";
        return text;
    }
};

} // namespace product_sale_test
