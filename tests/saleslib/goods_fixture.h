// The goods and the customer the sales library's document windows are tried
// with: G1 苹果汁 (a case of 12 bottles at 24) with a stock row of batch B1
// in 一号仓, and the customer C01 城南五金; and the clerk taking G1 into a
// window's line panel through 智能输入 and one of its stock rows.
#pragma once

#include "common/data_access.h"
#include "platform/maker/pickers.h"
#include "saleslib/core/ui/document_window.h"
#include "tests/saleslib/window_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

class SalesGoodsFixture : public SalesWindowFixture {
protected:
    std::string stock_row;  // G1's stock row of batch B1 in 一号仓

    // G1, C01 with the `customer` columns besides its number and name (a
    // contact, a fax), and G1's stock row of batch B1 with the `stock`
    // columns besides (its dates).
    void set_up_goods(const Values& customer = {}, const Values& stock = {}) {
        insert("商品", {{"商品编号", "G1"},
                        {"商品名称", "苹果汁"},
                        {"单位", "箱"},
                        {"小单位", "瓶"},
                        {"小单位数量", "12"},
                        {"单价", "24"}});
        Values customer_row{{"客户编号", "C01"}, {"客户名称", "城南五金"}};
        customer_row.insert(customer_row.end(), customer.begin(), customer.end());
        insert("客户", customer_row);
        stock_row = add_apple_juice_stock("B1", stock);
    }

    // Five cases of G1 in 一号仓 under barcode 6901, of the batch, with the
    // `more` columns besides; the row's ID.
    std::string add_apple_juice_stock(const std::string& batch, const Values& more = {}) {
        Values row{{"商品编号", "G1"}, {"分仓", "一号仓"}, {"规格", "箱"}, {"条形码", "6901"}};
        row.insert(row.end(), {{"产品批号", batch}, {"数量", "5"}});
        row.insert(row.end(), more.begin(), more.end());
        insert("shop_num_hp", row);
        return stored("shop_num_hp", "ID",
                      common::sql_eq(db, "分仓", "一号仓") + " and " + common::sql_eq(db, "产品批号", batch));
    }

    // What the goods picker 智能输入 answers for the typed text when the
    // clerk takes its first row: "[ID]|商品编号|商品名称|单位".
    std::string smart_input_reply(const std::string& typed) {
        const platform::maker::PickerList found = platform::maker::smart_goods_rows(db, typed);
        EXPECT_FALSE(found.rows.empty()) << typed;
        return found.rows.empty() ? std::string() : found.rows.front().reply;
    }

    // G1 through its name and the stock row (B1's unless another is given).
    void enter_apple_juice(saleslib::DocumentWindow& window, const std::string& row = {}) {
        prompts.answer_pick(smart_input_reply("苹果")).answer_pick((row.empty() ? stock_row : row) + "|6901|箱|一号仓");
        type(window, "名称", "苹果", true);
    }

    std::string stored(const std::string& table, const std::string& field, const std::string& where) {
        return common::db_read_field_where(db, table, field, where);
    }
};

} // namespace testsupport
