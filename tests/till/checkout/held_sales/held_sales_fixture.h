// Held sales on the fixture shop of the posting tests: sales parked by the
// signed-in cashier (or under another clerk) and a sale screen to resume
// them onto. The held-sale window connects its own component through the
// fixture's lib/Connect.dat.
#pragma once

#include "tests/till/posting/posting_fixture.h"
#include "till/checkout/held_sales.h"
#include "till/checkout/sale_screen.h"

#include <string>
#include <vector>

namespace held_sales_test {

using posting_test::biscuits_line;
using posting_test::crisps_line;
using posting_test::Line;
using posting_test::num;
using posting_test::Row;
using posting_test::water_line;
using till::HeldSalesForm;
using till::PostingResult;
using till::SaleScreen;

class HeldSalesFixture : public posting_test::PostingFixture {
protected:
    // Parks a sale paid in cash (so its money rows exist). An empty clerk box
    // stores the signed-in cashier as the sale's clerk.
    PostingResult park(const std::vector<Line>& lines, bool with_member = false, const std::string& clerk = "") {
        SaleScreen screen = sale(lines);
        screen.营业员 = clerk;
        if (with_member) attach_member(screen);
        pay_in_cash(screen);
        const PostingResult parked = till::park_sale(screen, db);
        EXPECT_TRUE(parked.ok);
        EXPECT_FALSE(parked.delivery_number.empty());
        return parked;
    }

    // The main window's screen as it is after start-up.
    SaleScreen till_screen() {
        SaleScreen screen;
        till::start_new_sale(screen, db);
        screen.分仓 = db::main_warehouse;
        screen.客户编号 = db::walk_in_customer_number;
        screen.客户名称 = db::walk_in_customer_name;
        return screen;
    }

    // The held-sale window's data as the window opens.
    HeldSalesForm held_list() {
        HeldSalesForm form;
        till::list_held_sales(form, db);
        return form;
    }

    static std::vector<std::string> listed_numbers(const HeldSalesForm& form) {
        std::vector<std::string> numbers;
        for (int row = 0; row < form.结帐框.row_count(); ++row)
            numbers.push_back(form.结帐框.cell(row, "客户结帐单编号"));
        return numbers;
    }

    static bool select_number(HeldSalesForm& form, const std::string& number) {
        for (int row = 0; row < form.结帐框.row_count(); ++row) {
            if (form.结帐框.cell(row, "客户结帐单编号") != number) continue;
            form.结帐框.set_current_row(row);
            return true;
        }
        return false;
    }

    // The window as the cashier uses it: opened, the sale selected, chosen.
    // An empty number closes the window without a choice.
    till::HeldSaleChooser choose(const std::string& number) {
        return [this, number](SaleScreen&) {
            HeldSalesForm form = held_list();
            if (form.closed) return std::string();
            if (number.empty()) {
                till::cancel_held_sales(form);
            } else {
                EXPECT_TRUE(select_number(form, number)) << number << " is not listed";
                till::choose_held_sale(form);
            }
            EXPECT_TRUE(form.closed);
            return form.chosen_number;
        };
    }

    void set_member(const std::vector<std::pair<std::string, std::string>>& values) {
        update("会员", values, common::sql_eq(db, "会员编号", posting_test::member_number));
    }

    // How many rows of `table` hold `key` in the key column.
    long long keyed(const std::string& table, const std::string& key_column, const std::string& key) {
        return platform::text::to_integer(common::db_count(db, table, common::sql_eq(db, key_column, key)));
    }

    // Every row a held sale is made of, as one text per table.
    std::vector<std::pair<std::string, long long>> chain_counts(const PostingResult& sale) {
        const std::string& checkout = sale.checkout_number;
        return {{"客户结帐", keyed("客户结帐", "客户结帐单编号", checkout)},
                {"客户结帐明细", keyed("客户结帐明细", "客户结帐单编号", checkout)},
                {"客户结帐_skxm", keyed("客户结帐_skxm", "客户结帐单编号", checkout)},
                {"客户结帐_sk", keyed("客户结帐_sk", "客户结帐单编号", checkout)},
                {"客户结帐_tkxm", keyed("客户结帐_tkxm", "客户结帐单编号", checkout)},
                {"客户结帐_tk", keyed("客户结帐_tk", "客户结帐单编号", checkout)},
                {"list_sk_hygd", keyed("list_sk_hygd", "客户结帐单编号", checkout)},
                {"销售订货", keyed("销售订货", "销售订货单编号", sale.order_number)},
                {"销售订货明细", keyed("销售订货明细", "销售订货单编号", sale.order_number)},
                {"销售送货", keyed("销售送货", "销售送货单编号", sale.delivery_number)},
                {"销售送货明细", keyed("销售送货明细", "销售送货单编号", sale.delivery_number)},
                {"商品出库", keyed("商品出库", "出库单编号", sale.stock_out_number)},
                {"商品出库明细", keyed("商品出库明细", "出库单编号", sale.stock_out_number)}};
    }

    // Money rows of the payable side, which a cash sale does not write.
    void add_payable_rows(const PostingResult& sale) {
        insert("客户结帐_tkxm", {{"客户结帐单编号", sale.checkout_number}, {"应付款项", "找零"}, {"应付金额", "1"}});
        insert("客户结帐_tk", {{"客户结帐单编号", sale.checkout_number}, {"付款金额", "1"}, {"收付方式", "现金"}});
    }
};

} // namespace held_sales_test
