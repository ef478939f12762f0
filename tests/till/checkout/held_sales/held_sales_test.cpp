// Held sales without a display: the list of the cashier's held sales, the
// delete cascade, resuming a held sale with and without its member, and the
// sale commands of the main window (delete line, clear sale, the drawer,
// the last-sale summary).
#include "held_sales_fixture.h"

#include "common/cipher.h"
#include "common/documents/stamp.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "tests/support/at_once.h"
#include "tests/support/pty.h"
#include "till/checkout/members.h"
#include "till/checkout/till_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace held_sales_test {
namespace {

using platform::ui::MessageIcon;

class HeldSalesTest : public HeldSalesFixture {
protected:
    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const auto& shown : prompts.messages()) texts.push_back(shown.text);
        return texts;
    }
};

// ---- the list -------------------------------------------------------------------------

TEST_F(HeldSalesTest, ListsOnlyTheSignedInCashiersHeldSales) {
    const PostingResult first = park({water_line(2)});
    // Parked by the signed-in cashier with another clerk in the clerk box:
    // listed for the login that parked it.
    const PostingResult other_clerk = park({crisps_line("B1", 1)}, false, "刘洋");
    {
        // Another cashier's sale: parked at her login, with her as the clerk.
        SaleScreen other_cashier = sale({biscuits_line(1)});
        other_cashier.营业员.clear();
        other_cashier.操作员 = "李娜";
        const PostingResult parked = till::park_sale(other_cashier, db);
        ASSERT_TRUE(parked.ok);
        run("update [客户结帐] set [操作员]='李娜' where " +
            common::sql_eq(db, "客户结帐单编号", parked.checkout_number));
    }
    {
        // Parked at another login for this cashier as the clerk: listed as
        // today, by the clerk.
        SaleScreen for_cashier = sale({water_line(1)});
        for_cashier.营业员 = login;
        const PostingResult parked = till::park_sale(for_cashier, db);
        ASSERT_TRUE(parked.ok);
        run("update [客户结帐] set [操作员]='李娜' where " +
            common::sql_eq(db, "客户结帐单编号", parked.checkout_number));
    }
    const PostingResult second = park({biscuits_line(2), water_line(1)}, true);
    {
        SaleScreen posted = sale({water_line(1)});
        posted.营业员.clear();
        ASSERT_TRUE(pay_in_cash(posted, db).ok);
    }

    HeldSalesForm form = held_list();
    EXPECT_FALSE(form.closed);
    EXPECT_TRUE(prompts.shown().empty());
    ASSERT_EQ(form.结帐框.row_count(), 4);
    EXPECT_EQ(listed_numbers(form)[0], first.checkout_number);
    EXPECT_EQ(listed_numbers(form)[1], other_clerk.checkout_number);
    EXPECT_EQ(listed_numbers(form)[3], second.checkout_number);
    EXPECT_EQ(form.结帐框.cell(0, "状态"), "待结帐");
    EXPECT_EQ(form.结帐框.column_width(form.结帐框.column_index("状态")), 100);
    EXPECT_EQ(form.结帐框.column_title(0), "*");
    EXPECT_EQ(form.结帐框.current_row(), 0);
    EXPECT_EQ(form.focus, "结帐框");

    // The first one's lines are shown; a click on the second shows its own.
    ASSERT_EQ(form.产品框.row_count(), 1);
    EXPECT_EQ(form.产品框.cell(0, "商品名称"), "矿泉水");
    EXPECT_NEAR(num(form.产品框.cell(0, "数量")), 2, 1e-9);

    form.结帐框.set_current_row(3);
    till::show_held_sale_lines(form, db);
    ASSERT_EQ(form.产品框.row_count(), 2);
    EXPECT_EQ(form.产品框.cell(0, "商品名称"), "饼干");
    EXPECT_EQ(form.产品框.cell(1, "商品名称"), "矿泉水");

    // No row selected: no lines (never those of checkouts without a number).
    form.结帐框.set_current_row(-1);
    till::show_held_sale_lines(form, db);
    EXPECT_EQ(form.产品框.row_count(), 0);
    till::choose_held_sale(form);
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(form.chosen_number, "");
}

TEST_F(HeldSalesTest, WithoutHeldSalesTheWindowWarnsAndTheScreenStays) {
    // Another cashier's sale, parked at her login with another clerk.
    const PostingResult others = park({water_line(1)}, false, "刘洋");
    run("update [客户结帐] set [操作员]='李娜' where " + common::sql_eq(db, "客户结帐单编号", others.checkout_number));

    HeldSalesForm form = held_list();
    EXPECT_TRUE(form.closed);
    EXPECT_EQ(form.结帐框.row_count(), 0);
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "系统中没有当前收银员的销售挂单！");
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);

    SaleScreen screen = till_screen();
    add_line(screen, biscuits_line(2));
    const std::string preview = screen.单据编号;
    till::resume_held_sale(screen, db, choose("unused"));
    EXPECT_EQ(screen.单据编号, preview);
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 1);
    EXPECT_EQ(screen.editing_existing_sale, 0);
}

// ---- deleting -----------------------------------------------------------------------

TEST_F(HeldSalesTest, DeletingTakesEveryRowOfTheHeldSaleAndNothingElse) {
    const PostingResult gone = park({water_line(3, 2.5, -0.5), crisps_line("B1", 1)}, true);
    const PostingResult kept = park({biscuits_line(2)}, true);
    add_payable_rows(gone);
    add_payable_rows(kept);
    const auto kept_before = chain_counts(kept);
    for (const auto& [table, rows] : chain_counts(gone)) ASSERT_GT(rows, 0) << table;
    const double water_stock = stock_total(posting_test::water);

    HeldSalesForm form = held_list();
    ASSERT_TRUE(select_number(form, gone.checkout_number));
    EXPECT_TRUE(till::delete_held_sale(form, db));

    for (const auto& [table, rows] : chain_counts(gone)) EXPECT_EQ(rows, 0) << table;
    EXPECT_EQ(chain_counts(kept), kept_before);
    EXPECT_NEAR(stock_total(posting_test::water), water_stock, 1e-9);
    EXPECT_TRUE(error_dialogs.empty());
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "已成功删除当前销售单！");
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);

    // The list goes on with the held sale that is left, and its lines.
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(listed_numbers(form), std::vector<std::string>{kept.checkout_number});
    EXPECT_EQ(form.结帐框.current_row(), 0);
    ASSERT_EQ(form.产品框.row_count(), 1);
    EXPECT_EQ(form.产品框.cell(0, "商品名称"), "饼干");
    EXPECT_EQ(form.focus, "结帐框");

    // Deleting the last one closes the window.
    EXPECT_TRUE(till::delete_held_sale(form, db));
    EXPECT_TRUE(form.closed);
    EXPECT_EQ(form.chosen_number, "");
    EXPECT_EQ(form.结帐框.row_count(), 0);
    EXPECT_EQ(form.产品框.row_count(), 0);
    for (const auto& [table, rows] : chain_counts(kept)) EXPECT_EQ(rows, 0) << table;

    // Nothing selected: nothing happens.
    HeldSalesForm empty;
    EXPECT_FALSE(till::delete_held_sale(empty, db));
}

TEST_F(HeldSalesTest, AnEmptyKeyInTheChainNeverMatchesUnrelatedRows) {
    // Each case breaks one link of a held sale's chain and leaves other rows
    // with the same empty key; the delete goes as far as the links reach and
    // leaves those rows alone.
    struct Survivor {
        const char* table;
        const char* key_column;
        const char* key;
    };
    struct Case {
        const char* name;
        const char* break_link;              // applied to the held sale
        std::vector<std::string> unrelated;  // rows with an empty key
        std::vector<Survivor> survivors;
        std::vector<std::string> deleted;    // tables whose rows of the sale go
    };
    const Case cases[] = {
        {"checkout without delivery",
         "update [客户结帐] set [货单编号]='' where [客户结帐单编号]=:checkout",
         // An order not yet delivered, of this cashier: the list joins it.
         {"insert into [销售订货] ([销售订货单编号],[销售送货单编号],[营业员],[出库单编号]) "
          "values ('DD-OTHER','','收银员','CK-OTHER')",
          "insert into [销售订货明细] ([销售订货单编号],[商品名称]) values ('DD-OTHER','散装米')",
          "insert into [销售送货明细] ([销售送货单编号],[商品名称]) values ('','散装米')"},
         {{"销售订货", "销售订货单编号", "DD-OTHER"},
          {"销售订货明细", "销售订货单编号", "DD-OTHER"},
          {"销售送货明细", "销售送货单编号", ""}},
         {"客户结帐", "客户结帐明细", "客户结帐_skxm", "客户结帐_sk", "list_sk_hygd"}},
        {"order without stock-out",
         "update [销售订货] set [出库单编号]='' where [销售订货单编号]=:order",
         {"insert into [商品出库] ([出库单编号],[状态]) values ('','待出库')",
          "insert into [商品出库明细] ([出库单编号],[商品名称]) values ('','散装米')"},
         {{"商品出库", "出库单编号", ""}, {"商品出库明细", "出库单编号", ""}},
         {"客户结帐", "客户结帐明细", "销售订货", "销售订货明细", "销售送货", "销售送货明细"}},
        {"delivery whose order has no number",
         "update [销售订货] set [销售订货单编号]='' where [销售订货单编号]=:order",
         {"insert into [销售订货明细] ([销售订货单编号],[商品名称]) values ('','散装米')"},
         {{"销售订货明细", "销售订货单编号", ""}},
         {"客户结帐", "客户结帐明细", "销售送货", "销售送货明细", "商品出库", "商品出库明细"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PostingResult held = park({water_line(1)}, true);
        std::string broken = c.break_link;
        for (const auto& [name, value] :
             {std::pair<std::string, std::string>{":checkout", held.checkout_number}, {":order", held.order_number}}) {
            const std::size_t at = broken.find(name);
            if (at != std::string::npos) broken.replace(at, name.size(), db.literal(value));
        }
        run(broken);
        for (const std::string& statement : c.unrelated) run(statement);
        std::vector<long long> before;
        for (const Survivor& survivor : c.survivors) {
            before.push_back(keyed(survivor.table, survivor.key_column, survivor.key));
            ASSERT_GT(before.back(), 0) << survivor.table;
        }

        HeldSalesForm form = held_list();
        ASSERT_TRUE(select_number(form, held.checkout_number));
        EXPECT_TRUE(till::delete_held_sale(form, db));
        EXPECT_TRUE(error_dialogs.empty());

        for (std::size_t i = 0; i < c.survivors.size(); ++i)
            EXPECT_EQ(keyed(c.survivors[i].table, c.survivors[i].key_column, c.survivors[i].key), before[i])
                << c.survivors[i].table;
        for (const auto& [table, rows] : chain_counts(held)) {
            if (std::find(c.deleted.begin(), c.deleted.end(), table) != c.deleted.end()) {
                EXPECT_EQ(rows, 0) << table;
            }
        }

        // A clean slate for the next case.
        for (const char* table : {"客户结帐", "客户结帐明细", "客户结帐_skxm", "客户结帐_sk", "list_sk_hygd",
                                  "销售订货", "销售订货明细", "销售送货", "销售送货明细", "商品出库", "商品出库明细"})
            run(std::string("delete from [") + table + "]");
        prompts.clear();
    }
}

TEST_F(HeldSalesTest, AFailedDeleteRollsTheWholeCascadeBack) {
    const PostingResult held = park({water_line(1), crisps_line("B2", 1)}, true);
    const auto before = chain_counts(held);
    // The last table of the cascade cannot be written any more; nor can
    // the books read the checkouts' payments then, so they are left.
    leave_books();
    run("drop table [客户结帐_tk]");

    HeldSalesForm form = held_list();
    ASSERT_TRUE(select_number(form, held.checkout_number));
    EXPECT_FALSE(till::delete_held_sale(form, db));

    auto after = chain_counts(held);
    std::erase_if(after, [](const auto& entry) { return entry.first == "客户结帐_tk"; });
    std::vector<std::pair<std::string, long long>> expected = before;
    std::erase_if(expected, [](const auto& entry) { return entry.first == "客户结帐_tk"; });
    EXPECT_EQ(after, expected);
    EXPECT_EQ(error_dialogs.size(), 1u);
    EXPECT_TRUE(prompts.messages().empty()) << "no success message";
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(listed_numbers(form), std::vector<std::string>{held.checkout_number});
    EXPECT_FALSE(db.in_transaction());
}

// ---- resuming ------------------------------------------------------------------------

TEST_F(HeldSalesTest, ResumingBringsBackTheLinesAndTheMemberThenParkAndPostKeepTheNumbers) {
    set_member({{"会员等级", "金卡"}, {"会员积分", "120"}, {"常扣", "0.9"}, {"促扣", "0.85"}, {"帐户金额", "50"}});
    const PostingResult held = park({water_line(3, 2.5, -0.5), crisps_line("B1", 2)}, true);
    const std::string serials_after_park = serials();

    // Another sale was on the screen: its lines and member give way.
    SaleScreen screen = till_screen();
    add_line(screen, biscuits_line(4));
    screen.会员名称 = "别的会员";
    screen.会员编号 = "M999";
    screen.销售会员返现 = "返现：[]1.00";

    till::resume_held_sale(screen, db, choose(held.checkout_number));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(screen.单据编号, held.checkout_number);
    EXPECT_EQ(screen.editing_existing_sale, 1);

    const platform::ui::ListModel& grid = screen.销售商品列表框1;
    ASSERT_EQ(grid.row_count(), 2);
    EXPECT_EQ(grid.current_row(), 0);
    EXPECT_EQ(grid.column_width(0), 0);
    EXPECT_GE(grid.column_index("折扣"), 0);
    EXPECT_EQ(grid.column_index("其他"), -1);
    EXPECT_EQ(grid.cell(0, "商品名称"), "矿泉水");
    EXPECT_EQ(grid.cell(0, "商品编号"), posting_test::water);
    EXPECT_EQ(grid.cell(0, "包装规格"), "500ml");
    EXPECT_NEAR(num(grid.cell(0, "数量")), 3, 1e-9);
    // Money with its two decimals, as a scanned line shows it.
    EXPECT_EQ(grid.cell(0, "单价"), "2.50");
    EXPECT_EQ(grid.cell(0, "折扣"), "-0.50");
    EXPECT_EQ(grid.cell(0, "金额"), "6.00");
    EXPECT_EQ(grid.cell(1, "产品批号"), "B1");
    EXPECT_EQ(grid.cell(1, "折扣"), "0.00");
    EXPECT_EQ(screen.合计金额, "22.00");
    EXPECT_EQ(screen.合计数量, "5.00");
    EXPECT_EQ(screen.销售折扣金额, "优惠折扣：1.50");
    EXPECT_EQ(screen.商品数量, "1");
    EXPECT_EQ(screen.商品编码, "");

    EXPECT_EQ(screen.会员编号, posting_test::member_number);
    EXPECT_EQ(screen.会员名称, "王芳");
    EXPECT_EQ(screen.member_selected, 1);
    EXPECT_TRUE(screen.member_panel_visible);
    EXPECT_EQ(screen.前台会员标签1, "会员编号：M001");
    EXPECT_EQ(screen.前台会员标签2, "会员名称：王芳");
    EXPECT_EQ(screen.前台会员标签3, "会员级别：金卡");
    EXPECT_EQ(screen.前台会员标签4, "会员积分：120");
    EXPECT_EQ(screen.前台会员标签5, "会员折扣：0.85");
    EXPECT_EQ(screen.前台会员标签6, "帐户余额：50.00");
    EXPECT_EQ(screen.销售会员返现, "返现金额:0.00");
    EXPECT_EQ(screen.focus, "商品编码");

    // Parked again: the same documents, no serial advanced, one of each.
    pay_in_cash(screen);
    const PostingResult again = till::park_sale(screen, db);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.checkout_number, held.checkout_number);
    EXPECT_EQ(again.order_number, held.order_number);
    EXPECT_EQ(again.delivery_number, held.delivery_number);
    EXPECT_EQ(again.stock_out_number, held.stock_out_number);
    EXPECT_EQ(serials(), serials_after_park);
    for (const char* table : {"客户结帐", "销售订货", "销售送货", "商品出库", "list_sk_hygd"})
        EXPECT_EQ(count(table), 1) << table;
    EXPECT_EQ(screen.editing_existing_sale, 0);

    // Resumed and posted: the held checkout is paid and leaves the list.
    SaleScreen paying = till_screen();
    till::resume_held_sale(paying, db, choose(held.checkout_number));
    ASSERT_EQ(paying.销售商品列表框1.row_count(), 2);
    const PostingResult posted = pay_in_cash(paying, db);
    ASSERT_TRUE(posted.ok);
    EXPECT_EQ(posted.checkout_number, held.checkout_number);
    EXPECT_EQ(document("客户结帐", "客户结帐单编号", held.checkout_number).at("状态"), "已结帐");
    EXPECT_EQ(count("list_sk_hygd"), 0);
    EXPECT_TRUE(error_dialogs.empty());
    prompts.clear();
    EXPECT_TRUE(held_list().closed);
}

TEST_F(HeldSalesTest, ASaleHeldWithoutMemberComesBackWithoutMember) {
    const PostingResult held = park({water_line(1)});

    SaleScreen screen = till_screen();
    screen.member_selected = 1;
    screen.member_panel_visible = true;
    screen.会员编号 = posting_test::member_number;
    screen.会员名称 = "王芳";
    screen.前台会员标签1 = "会员编号：M001";

    till::resume_held_sale(screen, db, choose(held.checkout_number));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(screen.editing_existing_sale, 1);
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 1);
    EXPECT_EQ(screen.member_selected, 0);
    EXPECT_FALSE(screen.member_panel_visible);
    EXPECT_EQ(screen.会员编号, "");
    EXPECT_EQ(screen.会员名称, "");
    EXPECT_EQ(screen.前台会员标签1, "会员编号：");
    EXPECT_EQ(screen.focus, "商品编码");
}

TEST_F(HeldSalesTest, TheMemberChecksRunAgainOnResume) {
    const std::string password = common::rc4_encrypt_hex("1234", common::text_cipher_key());
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> member;  // empty: the member row is gone
        std::optional<std::string> typed;                         // password box answer; nullopt: no box / cancel
        bool password_box;
        const char* warning;                                      // empty: attached
    };
    const Case cases[] = {
        {"locked", {{"会员状态", "锁定"}}, std::nullopt, false, "该会员帐号已经锁定，不能使用！"},
        {"missing", {}, std::nullopt, false, "该会员帐号已经锁定，不能使用！"},
        {"expired",
         {{"使用期限", "Y"}, {"截止日期", "2020-01-01"}},
         std::nullopt,
         false,
         "该会员帐号已经过期，不能使用！"},
        {"wrong password", {{"会员密码", password}}, "9999", true, "会员帐号密码输入错误，请核对后重新输入！"},
        {"password cancelled",
         {{"会员密码", password}},
         std::nullopt,
         true,
         "会员帐号密码输入错误，请核对后重新输入！"},
        {"right password", {{"会员密码", password}}, "1234", true, ""},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("delete from [会员]");
        insert("会员", {{"会员编号", posting_test::member_number}, {"会员名称", "王芳"}, {"会员状态", "正常"}});
        const PostingResult held = park({water_line(2)}, true);
        if (c.member.empty()) run("delete from [会员]");
        else set_member(c.member);
        if (c.password_box) {
            if (c.typed) prompts.answer_text(*c.typed);
            else prompts.cancel_input();
        }

        SaleScreen screen = till_screen();
        till::resume_held_sale(screen, db, choose(held.checkout_number));

        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_EQ(screen.editing_existing_sale, 1);
        EXPECT_EQ(screen.销售商品列表框1.row_count(), 1);
        const auto messages = prompts.messages();
        if (*c.warning == '\0') {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(screen.member_selected, 1);
            EXPECT_TRUE(screen.member_panel_visible);
            EXPECT_EQ(screen.会员编号, posting_test::member_number);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.warning);
            EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
            EXPECT_EQ(screen.member_selected, 0);
            EXPECT_FALSE(screen.member_panel_visible);
            EXPECT_EQ(screen.会员编号, "");
            EXPECT_EQ(screen.会员名称, "");
        }
        if (std::string(c.name) == "expired") {
            const Row member = document("会员", "会员编号", posting_test::member_number);
            EXPECT_EQ(member.at("会员状态"), "锁定");
            EXPECT_EQ(member.at("修改日期").substr(0, 10), common::sql_date_text(common::now_local()));
        }

        HeldSalesForm form = held_list();
        ASSERT_TRUE(select_number(form, held.checkout_number));
        ASSERT_TRUE(till::delete_held_sale(form, db));
        prompts.clear();
    }
}

TEST_F(HeldSalesTest, TheStoredLineAdjustmentComesBackPerUnit) {
    struct Case {
        const char* quantity;
        const char* stored_other;
        double expected;
        const char* expected_text;   // empty: compared as a number only
    };
    const Case cases[] = {
        {"3", "-1.50", -0.5, "-0.50"},
        {"0", "-1.50", -1.5, ""},          // no quantity: the stored value stays
        {"3", "-1.00", -1.0 / 3, ""},      // not rounded to 2 decimals
        {"2", "0", 0, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " / " + c.stored_other);
        const PostingResult held = park({water_line(1)});
        run("update [销售送货明细] set [数量]=" + db.literal(c.quantity) + ",[其他]=" + db.literal(c.stored_other) +
            " where " + common::sql_eq(db, "销售送货单编号", held.delivery_number));

        SaleScreen screen = till_screen();
        till::resume_held_sale(screen, db, choose(held.checkout_number));
        ASSERT_EQ(screen.销售商品列表框1.row_count(), 1);
        const std::string discount = screen.销售商品列表框1.cell(0, "折扣");
        EXPECT_NEAR(num(discount), c.expected, 1e-12) << discount;
        if (*c.expected_text != '\0') {
            EXPECT_EQ(discount, c.expected_text);
        }
        if (std::string(c.stored_other) == "-1.00") {
            EXPECT_GT(discount.size(), 10u) << discount;
        }

        HeldSalesForm form = held_list();
        ASSERT_TRUE(select_number(form, held.checkout_number));
        ASSERT_TRUE(till::delete_held_sale(form, db));
        prompts.clear();
    }
}

// A price keeps the third decimal its column stores: a held line priced
// 9.999 comes back as 9.999 and is stored so again, not as 10.00.
TEST_F(HeldSalesTest, AHeldPriceKeepsItsColumnsDigitsThroughResumeAndParkAgain) {
    const PostingResult held = park({water_line(3)});
    run("update [销售送货明细] set [单价]=9.999,[金额]=30 where " +
        common::sql_eq(db, "销售送货单编号", held.delivery_number));

    SaleScreen screen = till_screen();
    till::resume_held_sale(screen, db, choose(held.checkout_number));
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 1);
    EXPECT_EQ(screen.销售商品列表框1.cell(0, "单价"), "9.999");
    EXPECT_EQ(screen.销售商品列表框1.cell(0, "金额"), "30.00");

    pay_in_cash(screen);
    ASSERT_TRUE(till::park_sale(screen, db).ok);
    for (const auto& [table, key, number] : {std::tuple{"销售送货明细", "销售送货单编号", held.delivery_number},
                                             std::tuple{"销售订货明细", "销售订货单编号", held.order_number}}) {
        SCOPED_TRACE(table);
        EXPECT_DOUBLE_EQ(num(common::db_read_field_eq(db, table, "单价", key, number)), 9.999);
    }
    prompts.clear();
}

TEST_F(HeldSalesTest, ClosingWithoutAChoiceKeepsTheResumedSale) {
    const PostingResult held = park({water_line(2)}, true);
    const PostingResult other = park({biscuits_line(1)});

    SaleScreen screen = till_screen();
    till::resume_held_sale(screen, db, choose(held.checkout_number));
    ASSERT_EQ(screen.editing_existing_sale, 1);
    add_line(screen, crisps_line("B1", 1));   // the cashier goes on with it

    till::resume_held_sale(screen, db, choose(""));
    EXPECT_EQ(screen.editing_existing_sale, 1);
    EXPECT_EQ(screen.单据编号, held.checkout_number);
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 2);
    EXPECT_EQ(screen.member_selected, 1);

    // Parking it still updates the held documents.
    pay_in_cash(screen);
    const PostingResult again = till::park_sale(screen, db);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.checkout_number, held.checkout_number);
    EXPECT_EQ(again.delivery_number, held.delivery_number);
    EXPECT_EQ(lines("销售送货明细", "销售送货单编号", held.delivery_number).size(), 2u);

    // The resumed sale's held documents are deleted in the window, which is
    // then closed without a choice: the sale on the screen is a new one.
    SaleScreen resumed = till_screen();
    till::resume_held_sale(resumed, db, choose(held.checkout_number));
    till::resume_held_sale(resumed, db, [&](SaleScreen&) {
        HeldSalesForm form = held_list();
        EXPECT_TRUE(select_number(form, held.checkout_number));
        EXPECT_TRUE(till::delete_held_sale(form, db));
        till::cancel_held_sales(form);
        return form.chosen_number;
    });
    EXPECT_EQ(resumed.editing_existing_sale, 0);
    EXPECT_NE(resumed.单据编号, held.checkout_number);
    EXPECT_FALSE(resumed.单据编号.empty());
    EXPECT_EQ(resumed.销售商品列表框1.row_count(), 2);

    pay_in_cash(resumed);
    const PostingResult fresh = till::park_sale(resumed, db);
    ASSERT_TRUE(fresh.ok);
    EXPECT_NE(fresh.checkout_number, held.checkout_number);
    EXPECT_NE(fresh.delivery_number, held.delivery_number);
    EXPECT_EQ(count("客户结帐"), 2);
    EXPECT_EQ(keyed("客户结帐", "客户结帐单编号", other.checkout_number), 1);
    EXPECT_TRUE(error_dialogs.empty());
}

// ---- two tills and one held sale -------------------------------------------------------

// Keeps the messages of tills that show them at the same moment, each from
// its own thread.
class TillsMessages : public platform::ui::Prompter {
public:
    void message(const std::string& text, const std::string&, MessageIcon, bool) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(text);
    }
    bool question_ok_cancel(const std::string&, const std::string&, bool) override { return true; }
    bool question_yes_no(const std::string&, const std::string&) override { return true; }
    std::optional<std::string> input_text(const std::string&, const std::string&, const std::string& initial,
                                          bool) override {
        return initial;
    }
    std::optional<double> input_number(const std::string&, const std::string&, const std::string&, bool) override {
        return std::nullopt;
    }
    std::string pick(const std::string&, const std::vector<std::string>&) override { return {}; }
    std::vector<std::string> messages() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// A held sale resumed on the screen of a till of its own (its own
// connection), as load_held_sale_lines leaves it, and paid in cash.
class HeldSaleOnTwoTillsTest : public HeldSalesTest {
protected:
    // Reads through `connection` only, so a till's thread may call it.
    static SaleScreen resumed_on(Database& connection, const std::string& checkout_number) {
        SaleScreen screen;
        fill_sale(screen, {}, checkout_number);
        till::load_held_sale_lines(screen, connection, checkout_number);
        screen.editing_existing_sale = 1;
        return screen;
    }
    double receipts(const std::string& checkout_number) {
        return num(one("select sum([收款金额]) as [n] from [客户结帐_sk] where " +
                       common::sql_eq(db, "客户结帐单编号", checkout_number))
                       .at("n"));
    }
    std::vector<std::string> messages_shown() const {
        std::vector<std::string> texts;
        for (const auto& shown : prompts.messages()) texts.push_back(shown.text);
        return texts;
    }
};

// The select of a checkout's header row: the row two tills paying or
// deleting one held sale at once both lock.
std::string checkout_row(Database& db, const std::string& number) {
    return "select * from [客户结帐] where [客户结帐单编号]=" + db.literal(number);
}

TEST_F(HeldSaleOnTwoTillsTest, AHeldSaleOpenOnTwoScreensIsPaidOnce) {
    // One after the other: the second screen's pay, and a park of it, find
    // the sale settled and write nothing.
    const PostingResult held = park({water_line(3)});
    ASSERT_NEAR(stock_total(posting_test::water), 20, 1e-9);
    Database second;
    ASSERT_TRUE(second.open(test_db.connection_text())) << second.last_error();
    SaleScreen a = resumed_on(db, held.checkout_number);
    SaleScreen b = resumed_on(second, held.checkout_number);
    SaleScreen c = resumed_on(second, held.checkout_number);
    ASSERT_TRUE(pay_in_cash(a, db).ok);
    EXPECT_NEAR(stock_total(posting_test::water), 17, 1e-9);
    EXPECT_DOUBLE_EQ(receipts(held.checkout_number), 7.5);
    const std::string paid_once = snapshot();
    prompts.clear();

    EXPECT_FALSE(pay_in_cash(b, second).ok);
    EXPECT_EQ(messages_shown(),
              std::vector<std::string>{till::held_sale_lost_message(till::HeldSaleFound::paid, b.单据编号, true)});
    EXPECT_EQ(b.销售商品列表框1.row_count(), 1) << "the sale stays on the screen";
    pay_in_cash(c);
    EXPECT_FALSE(till::park_current_sale(c, second).ok);
    EXPECT_EQ(snapshot(), paid_once);
    EXPECT_EQ(document("客户结帐", "客户结帐单编号", held.checkout_number).at("状态"), "已结帐");
    EXPECT_TRUE(error_dialogs.empty());

    // At the same moment: one pay goes through, the other finds it settled.
    const PostingResult both = park({water_line(2)});
    TillsMessages tills_say;
    const platform::ui::PrompterScope scope(tills_say);
    bool paid[2] = {false, false};
    SaleScreen screens[2];
    // Both wait on the checkout's row inside their pays before either gets it.
    const testsupport::Overlap overlap =
        testsupport::run_overlapping(test_db.connection_text(), checkout_row(db, both.checkout_number), 2, [&](int n) {
            return testsupport::AtOnce{
                [&, n](Database& connection) { screens[n] = resumed_on(connection, both.checkout_number); },
                [&, n](Database& connection) { paid[n] = pay_in_cash(screens[n], connection).ok; }};
        });
    ASSERT_EQ(overlap.failure, "");
    EXPECT_EQ(int(paid[0]) + int(paid[1]), 1);
    EXPECT_NEAR(stock_total(posting_test::water), 15, 1e-9);
    EXPECT_DOUBLE_EQ(receipts(both.checkout_number), 5);
    EXPECT_EQ(tills_say.messages(), std::vector<std::string>{till::held_sale_lost_message(
                                        till::HeldSaleFound::paid, screens[paid[0] ? 1 : 0].单据编号, true)});
    EXPECT_TRUE(error_dialogs.empty());
}

TEST_F(HeldSaleOnTwoTillsTest, AHeldSaleIsDeletedOnlyWhileItIsStillHeld) {
    // The list was read; the first sale is resumed and paid at another till;
    // 删除 on its row still listed refuses, keeps the paid sale whole and
    // shows the list as it is now.
    const PostingResult paid = park({water_line(3)});
    const PostingResult kept = park({biscuits_line(1)});
    HeldSalesForm form = held_list();
    ASSERT_TRUE(select_number(form, paid.checkout_number));
    {
        Database second;
        ASSERT_TRUE(second.open(test_db.connection_text())) << second.last_error();
        SaleScreen elsewhere = resumed_on(second, paid.checkout_number);
        ASSERT_TRUE(pay_in_cash(elsewhere, second).ok);
    }
    const auto paid_rows = chain_counts(paid);
    const std::string before = snapshot();
    prompts.clear();

    EXPECT_FALSE(till::delete_held_sale(form, db));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(chain_counts(paid), paid_rows);
    EXPECT_NEAR(stock_total(posting_test::water), 17, 1e-9);
    EXPECT_EQ(messages_shown(), std::vector<std::string>{till::held_sale_not_held_message});
    EXPECT_FALSE(form.closed);
    EXPECT_EQ(listed_numbers(form), std::vector<std::string>{kept.checkout_number});
    EXPECT_TRUE(error_dialogs.empty());

    // Deleted at another till meanwhile: refused too; the list, now empty,
    // says so and closes.
    {
        Database second;
        ASSERT_TRUE(second.open(test_db.connection_text())) << second.last_error();
        HeldSalesForm there;
        till::list_held_sales(there, second);
        ASSERT_TRUE(select_number(there, kept.checkout_number));
        ASSERT_TRUE(till::delete_held_sale(there, second));
    }
    prompts.clear();
    EXPECT_FALSE(till::delete_held_sale(form, db));
    EXPECT_EQ(messages_shown(),
              (std::vector<std::string>{till::held_sale_not_held_message, "系统中没有当前收银员的销售挂单！"}));
    EXPECT_TRUE(form.closed);

    // A held sale's delete takes every money table of its chain, the
    // rounding and cash-back rows too.
    const PostingResult rounded = park({crisps_line("B2", 1)});
    insert("客户结帐_ml", {{"客户结帐单编号", rounded.checkout_number}, {"抹零金额", "0.5"}});
    insert("客户结帐_fx", {{"客户结帐单编号", rounded.checkout_number}, {"总返现额", "1.5"}});
    HeldSalesForm again = held_list();
    ASSERT_TRUE(select_number(again, rounded.checkout_number));
    EXPECT_TRUE(till::delete_held_sale(again, db));
    EXPECT_EQ(keyed("客户结帐_ml", "客户结帐单编号", rounded.checkout_number), 0);
    EXPECT_EQ(keyed("客户结帐_fx", "客户结帐单编号", rounded.checkout_number), 0);
    for (const auto& [table, rows] : chain_counts(rounded)) EXPECT_EQ(rows, 0) << table;
}

TEST_F(HeldSaleOnTwoTillsTest, ADeleteAndAPayOfOneHeldSaleAtOnceNeverBothGoThrough) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const double stock_before = stock_total(posting_test::water);
        const PostingResult held = park({water_line(2)});
        TillsMessages tills_say;
        const platform::ui::PrompterScope scope(tills_say);
        bool paid = false, deleted = false;
        SaleScreen screen;
        HeldSalesForm form;
        // Both wait on the checkout's row inside their transactions before
        // either gets it.
        const testsupport::Overlap overlap = testsupport::run_overlapping(
            test_db.connection_text(), checkout_row(db, held.checkout_number),
            {{[&](Database& connection) { screen = resumed_on(connection, held.checkout_number); },
              [&](Database& connection) { paid = pay_in_cash(screen, connection).ok; }},
             {[&](Database& connection) {
                  till::list_held_sales(form, connection);
                  select_number(form, held.checkout_number);
              },
              [&](Database& connection) { deleted = till::delete_held_sale(form, connection); }}});
        ASSERT_EQ(overlap.failure, "");

        EXPECT_EQ(int(paid) + int(deleted), 1) << testing::PrintToString(tills_say.messages());
        // The one that came second is told what the first did.
        const std::vector<std::string> said = tills_say.messages();
        EXPECT_NE(std::find(said.begin(), said.end(),
                            paid ? till::held_sale_not_held_message
                                 : till::held_sale_lost_message(till::HeldSaleFound::deleted, screen.单据编号, true)),
                  said.end())
            << testing::PrintToString(said);
        if (paid) {
            EXPECT_EQ(document("客户结帐", "客户结帐单编号", held.checkout_number).at("状态"), "已结帐");
            for (const auto& [table, rows] : chain_counts(held)) {
                if (table != "客户结帐_tkxm" && table != "客户结帐_tk" && table != "list_sk_hygd") {
                    EXPECT_GT(rows, 0) << table;
                }
            }
            EXPECT_NEAR(stock_total(posting_test::water), stock_before - 2, 1e-9);
        } else {
            for (const auto& [table, rows] : chain_counts(held)) EXPECT_EQ(rows, 0) << table;
            EXPECT_NEAR(stock_total(posting_test::water), stock_before, 1e-9);
        }
        EXPECT_TRUE(error_dialogs.empty());
    }
}

// ---- a held sale is stamped when it is resumed -------------------------------------

// The held sale on two tills: each its own connection, its own screen.
class StampedHeldSaleTest : public HeldSaleOnTwoTillsTest {
protected:
    void SetUp() override {
        HeldSaleOnTwoTillsTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(second.open(test_db.connection_text())) << second.last_error();
    }

    // The lines of each document of the sale, as goods and quantity, one
    // text per document: equal when every document holds the same lines.
    std::vector<std::string> document_lines(const PostingResult& sale) {
        const std::pair<const char*, std::pair<const char*, std::string>> tables[] = {
            {"销售订货明细", {"销售订货单编号", sale.order_number}},
            {"销售送货明细", {"销售送货单编号", sale.delivery_number}},
            {"商品出库明细", {"出库单编号", sale.stock_out_number}},
            {"客户结帐明细", {"客户结帐单编号", sale.checkout_number}}};
        std::vector<std::string> texts;
        for (const auto& [table, key] : tables) {
            std::string text = std::string(table) + ":";
            for (const Row& line : lines(table, key.first, key.second))
                text += " " + line.at("商品名称") + "x" + platform::text::number_text(num(line.at("数量")));
            texts.push_back(text);
        }
        return texts;
    }
    static std::vector<std::string> expected_lines(const std::string& goods) {
        std::vector<std::string> texts;
        for (const char* table : {"销售订货明细", "销售送货明细", "商品出库明细", "客户结帐明细"})
            texts.push_back(std::string(table) + ":" + goods);
        return texts;
    }
    std::string status_of(const PostingResult& sale) {
        return document("客户结帐", "客户结帐单编号", sale.checkout_number).at("状态");
    }

    Database second;
};

TEST_F(StampedHeldSaleTest, AScreenOfAHeldSaleParkedAgainElsewhereIsRefusedAndWritesNothing) {
    // Till A resumes the held sale, adds crisps and parks it again; till B
    // resumed it before. B's old screen, paid, parked again or deleted from
    // the list it read, would drop the crisps from every document: refused,
    // nothing written, and B's screen stays as it was.
    enum class Then { pay, park_again, delete_in_list };
    for (const Then then : {Then::pay, Then::park_again, Then::delete_in_list}) {
        SCOPED_TRACE(static_cast<int>(then));
        const PostingResult held = park({water_line(2)});
        SaleScreen b = resumed_on(second, held.checkout_number);
        HeldSalesForm b_list;
        till::list_held_sales(b_list, second);
        ASSERT_TRUE(select_number(b_list, held.checkout_number));
        till::show_held_sale_lines(b_list, second);

        SaleScreen a = resumed_on(db, held.checkout_number);
        add_line(a, crisps_line("B1", 1));
        ASSERT_TRUE(till::park_sale(a, db).ok);
        const auto with_crisps = expected_lines(" 矿泉水x2 薯片x1");
        ASSERT_EQ(document_lines(held), with_crisps);
        const std::string parked_again = snapshot();
        const double crisps_stock = stock_total(posting_test::crisps);
        prompts.clear();

        bool done = true;
        if (then == Then::pay) {
            done = pay_in_cash(b, second).ok;
        } else if (then == Then::park_again) {
            done = till::park_sale(b, second).ok;
        } else {
            done = till::delete_held_sale(b_list, second);
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(messages_shown(), std::vector<std::string>{common::document_changed_message});
        EXPECT_EQ(snapshot(), parked_again);
        EXPECT_EQ(document_lines(held), with_crisps);
        EXPECT_EQ(status_of(held), "待结帐");
        EXPECT_TRUE(error_dialogs.empty());
        if (then == Then::delete_in_list) {
            // The list shows the sale as it is now; deleted from there, all
            // of it goes.
            ASSERT_EQ(b_list.产品框.row_count(), 2);
            EXPECT_TRUE(till::delete_held_sale(b_list, second));
            for (const auto& [table, rows] : chain_counts(held)) EXPECT_EQ(rows, 0) << table;
            continue;
        }
        EXPECT_EQ(b.editing_existing_sale, 1);
        EXPECT_EQ(b.单据编号, held.checkout_number);
        EXPECT_EQ(b.销售商品列表框1.row_count(), 1) << "B's screen stays as it was";

        // Resumed again, B sees the crisps and pays the sale with them.
        till::resume_held_sale(b, second, choose(held.checkout_number));
        ASSERT_EQ(b.销售商品列表框1.row_count(), 2);
        ASSERT_TRUE(pay_in_cash(b, second).ok);
        EXPECT_EQ(document_lines(held), with_crisps);
        EXPECT_EQ(status_of(held), "已结帐");
        EXPECT_NEAR(stock_total(posting_test::crisps), crisps_stock - 1, 1e-9);
    }
}

TEST_F(StampedHeldSaleTest, TwoTillsActingOnOneResumedSaleAtOnceNeverLoseTheOthersLines) {
    // Both resumed the sale; at the same moment A adds crisps and parks it
    // again, while B pays its screen or adds biscuits and parks it again.
    // One goes through; the other is refused, and every document of the
    // sale holds the lines of the one that went through.
    for (const bool b_pays : {true, false}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(b_pays ? "B pays" : "B parks again") + ", round " + std::to_string(round));
            const PostingResult held = park({water_line(2)});
            TillsMessages tills_say;
            const platform::ui::PrompterScope scope(tills_say);
            SaleScreen a, b;
            bool a_parked = false, b_done = false;
            // Both wait on the checkout's row inside their transactions
            // before either gets it.
            const testsupport::Overlap overlap = testsupport::run_overlapping(
                test_db.connection_text(), checkout_row(db, held.checkout_number),
                {{[&](Database& till) {
                      a = resumed_on(till, held.checkout_number);
                      add_line(a, crisps_line("B1", 1));
                  },
                  [&](Database& till) { a_parked = till::park_sale(a, till).ok; }},
                 {[&](Database& till) {
                      b = resumed_on(till, held.checkout_number);
                      if (!b_pays) add_line(b, biscuits_line(1));
                  },
                  [&](Database& till) { b_done = b_pays ? pay_in_cash(b, till).ok : till::park_sale(b, till).ok; }}});
            ASSERT_EQ(overlap.failure, "");

            EXPECT_EQ(int(a_parked) + int(b_done), 1) << testing::PrintToString(tills_say.messages());
            EXPECT_TRUE(error_dialogs.empty());
            if (a_parked) {
                EXPECT_EQ(tills_say.messages(), std::vector<std::string>{common::document_changed_message});
                EXPECT_EQ(document_lines(held), expected_lines(" 矿泉水x2 薯片x1"));
                EXPECT_EQ(status_of(held), "待结帐");
            } else if (b_pays) {
                // B paid first: A's screen is a new sale that A can still sell.
                EXPECT_EQ(tills_say.messages(), std::vector<std::string>{till::held_sale_lost_message(
                                                    till::HeldSaleFound::paid, a.单据编号, false)});
                EXPECT_EQ(document_lines(held), expected_lines(" 矿泉水x2"));
                EXPECT_EQ(status_of(held), "已结帐");
                EXPECT_EQ(a.editing_existing_sale, 0);
                EXPECT_EQ(a.销售商品列表框1.row_count(), 2);
            } else {
                EXPECT_EQ(tills_say.messages(), std::vector<std::string>{common::document_changed_message});
                EXPECT_EQ(document_lines(held), expected_lines(" 矿泉水x2 饼干x1"));
                EXPECT_EQ(status_of(held), "待结帐");
            }
        }
    }
}

TEST_F(StampedHeldSaleTest, AHeldSaleComesBackWithTheMemberItWasLastParkedWith) {
    // Attached or taken off on till A before parking again: till B resumes
    // the sale with the member as parked, from the checkout's own column,
    // and the hang list names that member or none.
    struct Case {
        const char* name;
        bool parked_with_member;
        bool parked_again_with_member;
    };
    for (const Case& c : {Case{"attached after resuming", false, true}, Case{"taken off", true, false},
                          Case{"kept", true, true}, Case{"never", false, false}}) {
        SCOPED_TRACE(c.name);
        const PostingResult held = park({water_line(1)}, c.parked_with_member);
        SaleScreen a = till_screen();
        till::resume_held_sale(a, db, choose(held.checkout_number));
        ASSERT_EQ(a.member_selected, int(c.parked_with_member));
        if (c.parked_again_with_member) attach_member(a);
        else till::clear_member(a, db);
        ASSERT_TRUE(till::park_sale(a, db).ok);

        SaleScreen b = till_screen();
        till::resume_held_sale(b, second, [&](SaleScreen&) { return held.checkout_number; });
        const std::string member = c.parked_again_with_member ? posting_test::member_number : "";
        EXPECT_EQ(b.会员编号, member);
        EXPECT_EQ(b.会员名称, c.parked_again_with_member ? "王芳" : "");
        EXPECT_EQ(b.member_selected, int(c.parked_again_with_member));
        EXPECT_EQ(document("客户结帐", "客户结帐单编号", held.checkout_number).at("会员编号"), member);
        const std::vector<Row> hang = lines("list_sk_hygd", "客户结帐单编号", held.checkout_number);
        ASSERT_EQ(hang.size(), c.parked_again_with_member ? 1u : 0u);
        if (!hang.empty()) {
            EXPECT_EQ(hang[0].at("会员编号"), member);
        }

        // Paid, the sale is the member's as resumed, and leaves the hang list.
        ASSERT_TRUE(pay_in_cash(b, second).ok);
        EXPECT_EQ(document("客户结帐", "客户结帐单编号", held.checkout_number).at("会员编号"), member);
        EXPECT_EQ(keyed("list_sk_hygd", "客户结帐单编号", held.checkout_number), 0);
        EXPECT_TRUE(error_dialogs.empty());
        prompts.clear();
    }
}

TEST_F(StampedHeldSaleTest, AResumedSaleDeletedOrPaidElsewhereIsSoldAsANewSale) {
    // Till B deletes the held sale in its list, or pays it, while it is on
    // till A's screen. A's pay or park is refused, saying what happened
    // elsewhere, and writes nothing; A's lines stay as a new sale, which
    // the next pay or park stores under numbers of its own.
    struct Case {
        bool paid_elsewhere;
        bool then_pay;   // else park
    };
    for (const Case& c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.paid_elsewhere ? "paid" : "deleted") + " elsewhere, then " +
                     (c.then_pay ? "pay" : "park"));
        const PostingResult held = park({water_line(2)});
        SaleScreen a = resumed_on(db, held.checkout_number);
        add_line(a, crisps_line("B2", 1));
        if (c.paid_elsewhere) {
            SaleScreen b = resumed_on(second, held.checkout_number);
            ASSERT_TRUE(pay_in_cash(b, second).ok);
        } else {
            HeldSalesForm b_list;
            till::list_held_sales(b_list, second);
            ASSERT_TRUE(select_number(b_list, held.checkout_number));
            ASSERT_TRUE(till::delete_held_sale(b_list, second));
        }
        const std::string before = snapshot();
        const double water_stock = stock_total(posting_test::water);
        prompts.clear();

        EXPECT_FALSE(c.then_pay ? pay_in_cash(a, db).ok : till::park_sale(a, db).ok);
        // Said as it is: nothing was stored, the goods are a new sale under
        // the number on screen, stored once the cashier pays or parks again.
        EXPECT_EQ(messages_shown(),
                  std::vector<std::string>{
                      std::string(c.paid_elsewhere ? "该挂单已在其他收银台结帐，" : "该挂单已在其他收银台被删除，") +
                      "屏幕上的商品尚未保存，已转为新销售单" + a.单据编号 +
                      (c.then_pay ? "，请重新结帐！" : "，请重新挂单！")});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(a.editing_existing_sale, 0);
        EXPECT_EQ(a.held_sale_stamp, "");
        EXPECT_FALSE(a.单据编号.empty());
        EXPECT_NE(a.单据编号, held.checkout_number);
        ASSERT_EQ(a.销售商品列表框1.row_count(), 2) << "the goods stay on the screen";

        // The same lines go through as a new sale.
        const PostingResult fresh = c.then_pay ? pay_in_cash(a, db) : till::park_sale(a, db);
        ASSERT_TRUE(fresh.ok);
        EXPECT_NE(fresh.checkout_number, held.checkout_number);
        EXPECT_NE(fresh.delivery_number, held.delivery_number);
        EXPECT_EQ(document_lines(fresh), expected_lines(" 矿泉水x2 薯片x1"));
        EXPECT_EQ(status_of(fresh), c.then_pay ? "已结帐" : "待结帐");
        EXPECT_NEAR(stock_total(posting_test::water), water_stock - (c.then_pay ? 2 : 0), 1e-9);
        if (c.paid_elsewhere) {
            EXPECT_EQ(document_lines(held), expected_lines(" 矿泉水x2"));
            EXPECT_EQ(status_of(held), "已结帐");
        } else {
            for (const auto& [table, rows] : chain_counts(held)) EXPECT_EQ(rows, 0) << table;
        }
        EXPECT_TRUE(error_dialogs.empty());
    }
}

// ---- sale commands ---------------------------------------------------------------------

TEST_F(HeldSalesTest, DeleteLineRemovesTheSelectedLineAndSelectsTheLast) {
    SaleScreen screen = till_screen();
    add_line(screen, water_line(2, 2.5, -0.5));
    add_line(screen, crisps_line("B1", 1));
    add_line(screen, biscuits_line(3));
    screen.商品金额 = "8.00";
    screen.focus = "销售商品列表框1";

    screen.销售商品列表框1.set_current_row(1);
    till::delete_sale_line(screen, db);
    const platform::ui::ListModel& grid = screen.销售商品列表框1;
    ASSERT_EQ(grid.row_count(), 2);
    EXPECT_EQ(grid.cell(0, "商品名称"), "矿泉水");
    EXPECT_EQ(grid.cell(1, "商品名称"), "饼干");
    EXPECT_EQ(grid.current_row(), 1);
    EXPECT_EQ(screen.商品金额, "0.00");
    EXPECT_EQ(screen.合计金额, "19.00");
    EXPECT_EQ(screen.合计数量, "5.00");
    EXPECT_EQ(screen.销售折扣金额, "优惠折扣：1.00");
    EXPECT_EQ(screen.focus, "商品编码");

    // Nothing selected: no line goes.
    screen.销售商品列表框1.set_current_row(-1);
    till::delete_sale_line(screen, db);
    EXPECT_EQ(grid.row_count(), 2);
    EXPECT_EQ(grid.current_row(), 1);

    till::delete_sale_line(screen, db);
    till::delete_sale_line(screen, db);
    EXPECT_EQ(grid.row_count(), 0);
    EXPECT_EQ(grid.current_row(), -1);
    EXPECT_EQ(screen.合计金额, "0.00");
    EXPECT_EQ(screen.合计数量, "0.00");
    EXPECT_EQ(screen.销售折扣金额, "优惠折扣：0.00");
}

TEST_F(HeldSalesTest, ClearingAResumedSaleStartsANewOneAndTheSaleStaysHeld) {
    const PostingResult held = park({water_line(2), biscuits_line(1)}, true);
    SaleScreen screen = till_screen();
    till::resume_held_sale(screen, db, choose(held.checkout_number));
    ASSERT_EQ(screen.editing_existing_sale, 1);
    screen.商品金额 = "5.00";

    till::clear_sale(screen, db);
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 0);
    EXPECT_EQ(screen.editing_existing_sale, 0);
    EXPECT_EQ(screen.member_selected, 0);
    EXPECT_FALSE(screen.member_panel_visible);
    EXPECT_EQ(screen.会员编号, "");
    EXPECT_NE(screen.单据编号, held.checkout_number);
    EXPECT_EQ(screen.商品金额, "0.00");
    EXPECT_EQ(screen.合计金额, "0.00");
    EXPECT_EQ(screen.合计数量, "0.00");
    EXPECT_EQ(screen.focus, "商品编码");

    for (const auto& [table, rows] : chain_counts(held)) {
        if (std::string(table).find("_tk") != std::string::npos) continue;
        EXPECT_GT(rows, 0) << table;
    }
    EXPECT_EQ(listed_numbers(held_list()), std::vector<std::string>{held.checkout_number});
}

TEST_F(HeldSalesTest, TheLastSaleSummaryShowsTheSaleJustPosted) {
    SaleScreen screen = till_screen();
    add_line(screen, water_line(3, 2.5, -0.5));
    add_line(screen, crisps_line("B2", 1));
    screen.单据编号 = "JZ-0042";
    screen.合计数量 = "4.00";
    screen.销售折扣金额 = "优惠折扣：1.50";
    screen.前台会员标签1 = "会员编号：M001";
    screen.销售商品列表框2.add_row("1");
    screen.销售商品列表框2.set_cell(0, "商品名称", "上一单的商品");

    till::show_last_sale_summary(screen);
    EXPECT_EQ(screen.上一单据标签1, "上一单号：JZ-0042");
    EXPECT_EQ(screen.上一单据标签2, "合计金额：" + screen.合计金额);
    EXPECT_EQ(screen.上一单据标签3, "合计数量：4.00");
    EXPECT_EQ(screen.上一单据标签4, "优惠折扣：1.50");
    EXPECT_EQ(screen.上一单据标签5, "会员编号：M001");

    const platform::ui::ListModel& last = screen.销售商品列表框2;
    ASSERT_EQ(last.row_count(), 2);
    for (int row = 0; row < 2; ++row) {
        for (const char* column : {"条形码", "商品名称", "产品批号", "包装规格", "数量"})
            EXPECT_EQ(last.cell(row, column), screen.销售商品列表框1.cell(row, column)) << row << column;
    }
    EXPECT_EQ(last.cell(1, "产品批号"), "B2");
    EXPECT_EQ(last.cell(0, "包装规格"), "500ml");
}

// ---- the cash drawer -------------------------------------------------------------------

using testsupport::PseudoTerminal;

TEST_F(HeldSalesTest, TheDrawerCommandOpensTheDrawerOnlyWhenTheSettingSaysSo) {
    PseudoTerminal pty;
    posting_test::EnvSetting port{"RETAIL_PORT_COM1"};
    port.set(pty.slave_path());
    const std::string sysset = platform::files::program_path("sysset.ini");
    ASSERT_TRUE(platform::files::ini_write(sysset, "vascasboin", "casboport", "COM1"));
    auto drawer_setting = [&](const char* value) {
        run("delete from system_info where " + common::sql_eq(db, "项目", "自动打开钱箱"));
        insert("system_info", {{"项目", "自动打开钱箱"}, {"项目值", value}});
    };
    SaleScreen screen = till_screen();

    // Off (0, and any value but 1): nothing is sent, though these codes
    // would arrive first if it were.
    for (const char* key : {"casboctra", "casboctrb", "casboctrc", "casboctrd"})
        ASSERT_TRUE(platform::files::ini_write(sysset, "vascasboin", key, "1"));
    for (const char* off : {"0", "2"}) {
        drawer_setting(off);
        till::load_receipt_settings(db);
        screen.focus = "会员名称";
        till::open_drawer_command(screen, db);
        EXPECT_EQ(screen.focus, "商品编码");
    }

    for (const char* key : {"casboctra", "casboctrb", "casboctrc", "casboctrd"})
        ASSERT_TRUE(platform::files::ini_delete_key(sysset, "vascasboin", key));
    drawer_setting("1");
    till::load_receipt_settings(db);
    till::open_drawer_command(screen, db);
    EXPECT_EQ(pty.read_bytes(4), std::string({27, 0, 60, static_cast<char>(255)}));
    EXPECT_TRUE(prompts.shown().empty());
}

} // namespace
} // namespace held_sales_test
