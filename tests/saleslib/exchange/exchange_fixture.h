// The product sale's shop with a sale to exchange: posted through the
// library's product sale (order 已确认, delivery 已处理, stock-out 已出库,
// checkout 待结帐), its lines with a known spec so that no spec picker is
// shown, and the exchange window's boxes as an input record.
#pragma once

#include "common/documents/posting_mode.h"
#include "saleslib/documents/exchange_posting.h"
#include "tests/saleslib/product_sales/product_sale_fixture.h"

#include <string>
#include <vector>

namespace exchange_test {

using namespace product_sale_test;
using common::post_mode;
using saleslib::posting_posted;
using saleslib::posting_refused;
using testsupport::num;

// Every table an exchange writes.
inline const std::vector<std::string> exchange_tables = {
    "销售订货",     "销售订货明细", "销售送货",     "销售送货明细", "商品出库",     "商品出库明细",  "销售退货",
    "销售退货明细", "商品入库",     "商品入库明细", "客户结帐",     "客户结帐明细", "客户结帐_skxm", "客户结帐_tkxm",
    "list_sk_skyh", "list_fk_fkyh", "shop_num_hp",  "jcb_shop_hp",  "list_log"};

class ExchangeFixture : public ProductSaleFixture {
protected:
    void SetUp() override {
        ProductSaleFixture::SetUp();
        if (HasFatalFailure()) return;
        stock(shop::water, "20", spec);
        stock(shop::crisps, "10", spec);
        stock(shop::biscuits, "10", spec);
    }

    static constexpr const char* spec = "标准装";

    // The lines with the spec number GG1 and the package spec 标准装.
    static platform::ui::ListModel lines(const std::vector<Line>& typed) {
        platform::ui::ListModel model = grid(typed);
        for (int row = 0; row < model.row_count(); ++row) {
            model.set_cell(row, "规格编号", "GG1");
            model.set_cell(row, "包装规格", spec);
        }
        return model;
    }

    // A sale of the lines with its discount, posted in one pass from the
    // main warehouse: its checkout, the number the clerk picks.
    struct Sale {
        std::string checkout, delivery, order;
    };
    Sale sold(const platform::ui::ListModel& sale_lines, const std::string& discount = "") {
        saleslib::ProductSaleInput input = sale_input(sale_lines);
        input.优惠金额 = discount;
        prompts.answer_cancel();
        EXPECT_EQ(saleslib::post_product_sale(db, input, sale_lines, post_mode), posting_posted);
        prompts.clear();
        return {input.checkout_number, input.delivery_number, input.销售订货单编号};
    }

    saleslib::SalesExchangeInput exchange_input(const Sale& sale, const platform::ui::ListModel& bought,
                                                const platform::ui::ListModel& new_goods,
                                                const std::string& discount = "") {
        saleslib::SalesExchangeInput input;
        input.销售订货单编号 = sale.checkout;
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.送货地址 = "人民路1号";
        input.电话 = "0571-1234";
        input.联系人 = "陈静";
        input.业务员 = "张伟";
        input.营业员 = "刘洋";
        input.订货日期 = {2024, 3, 20};
        input.交货日期 = {2024, 3, 21};
        input.退货日期 = {2024, 3, 20, 10, 30, 0};
        input.备注 = "换货";
        input.订货总额 = total_of(new_goods);
        input.原金额 = total_of(bought);
        input.优惠金额 = discount;
        input.原优惠金额 = common::db_read_field_eq(db, "list_sk_skyh", "优惠金额", "货单编号", sale.delivery);
        input.新订货单编号 = "preview-DH";
        input.销售退货单编号 = "preview-TH";
        return input;
    }

    // Posts with the main warehouse picked, the goods coming back into it
    // and the new goods leaving it without further questions.
    saleslib::PostingResult exchange(saleslib::SalesExchangeInput& input, const platform::ui::ListModel& bought,
                                     const platform::ui::ListModel& new_goods) {
        prompts.answer_pick("1|" + std::string(db::main_warehouse) + "||").answer_cancel().answer_cancel();
        return saleslib::post_sales_exchange(db, input, bought, new_goods);
    }

    // Everything an exchange writes, row by row.
    std::string written() {
        std::string text;
        for (const std::string& table : exchange_tables)
            for (const Row& row : rows("select * from [" + table + "] order by [ID]"))
                for (const auto& [column, value] : row) text += column + "=" + value + ";";
        return text;
    }

    std::string order_status(const Sale& sale) {
        return common::db_read_field_eq(db, "销售订货", "状态", "销售订货单编号", sale.order);
    }
};

} // namespace exchange_test
