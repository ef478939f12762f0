// 销售换货 opened from the library's entry on an installed program folder and
// driven through its widgets: a sale taken by its checkout shows the goods
// bought (what its delivery has left after an earlier return) and the new
// goods, the totals and the difference; a line of the new goods deleted;
// the exchange posted through 处理; the same sale refused afterwards.
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/maker/pickers.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/exchange_posting.h"
#include "saleslib/documents/postings.h"
#include "saleslib/documents/ui/install_sales_windows.h"
#include "saleslib/documents/ui/sales_exchange_window.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/window_clicks.h"
#include "tests/saleslib/window_fixture.h"
#include "tests/support/env_setting.h"
#include "tests/support/installed_folder.h"
#include "tests/support/pdf_text.h"
#include "tests/support/view_probe.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <utility>

namespace {

using namespace saleslib;
using testsupport::click;
using testsupport::shown_cell;
using testsupport::shown_rows;

class ExchangeWindowTest : public testsupport::SalesWindowFixture {
protected:
    void SetUp() override {
        SalesWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        insert("客户", {{"客户编号", "C01"}, {"客户名称", "城南五金"}, {"电话1", "8801"}});
        for (const char* item : {"G1", "G2"})
            insert("shop_num_hp", {{"商品编号", item},
                                   {"分仓", "一号仓"},
                                   {"规格", "箱"},
                                   {"规格编号", "GG"},
                                   {"条形码", std::string("69") + item},
                                   {"数量", "10"}});
        // A sale: its order, its delivery of 3 G1 at 24 and 2 G2 at 10, its
        // checkout and its discount; an earlier return took one G1.
        insert("销售订货", {{"销售订货单编号", "DH1"},
                            {"状态", "已确认"},
                            {"出库状态", "已出库"},
                            {"销售送货单编号", "SH1"},
                            {"客户编号", "C01"},
                            {"客户名称", "城南五金"},
                            {"业务员", "张伟"}});
        insert("销售送货", {{"销售送货单编号", "SH1"}, {"销售订货单编号", "DH1"}, {"状态", "已处理"}});
        line("销售送货明细", "销售送货单编号", "SH1", "G1", "苹果汁", "3", "24");
        line("销售送货明细", "销售送货单编号", "SH1", "G2", "橙汁", "2", "10");
        insert("客户结帐", {{"客户结帐单编号", "KJ1"}, {"货单编号", "SH1"}, {"状态", "待结帐"}});
        insert("list_sk_skyh", {{"货单编号", "SH1"}, {"优惠金额", "1.5"}});
        insert("销售退货", {{"销售退货单编号", "TH0"}, {"状态", "已处理"}, {"销售送货单编号", "SH1"}});
        line("销售退货明细", "销售退货单编号", "TH0", "G1", "苹果汁", "1", "24");
    }
    void TearDown() override {
        for (const SalesEntry& entry : sales_entries()) set_sales_window_opener(entry.window, {});
        set_stockout_warehouse_chooser({});
        SalesWindowFixture::TearDown();
    }
    void line(const char* table, const char* key, const char* number, const char* item, const char* name,
              const char* quantity, const char* price) {
        insert(table, {{key, number},
                       {"商品编号", item},
                       {"商品名称", name},
                       {"条形码", std::string("69") + item},
                       {"单位", "箱"},
                       {"包装规格", "箱"},
                       {"规格编号", "GG"},
                       {"数量", quantity},
                       {"单价", price},
                       {"金额", std::to_string(std::stoi(quantity) * std::stoi(price))}});
    }
    std::string checkout_id() {
        return common::db_read_field_where(db, "客户结帐", "ID", common::sql_eq(db, "客户结帐单编号", "KJ1"));
    }
    std::string stored(const std::string& table, const std::string& field, const std::string& where) {
        return common::db_read_field_where(db, table, field, where);
    }
    double stock(const char* item) {
        return platform::text::to_number(stored("shop_num_hp", "数量", common::sql_eq(db, "商品编号", item)));
    }
};

TEST_F(ExchangeWindowTest, ASaleTakenShowsWhatCameAndWhatGoesAndIsExchangedThroughTheButtons) {
    install_sales_windows();
    const std::string pdf = folder + "/exchange.pdf";
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    printer.set("PDF:" + pdf);
    bool driven = false;
    testsupport::when_modal<SalesExchangeWindow>([&](SalesExchangeWindow& window) {
        driven = true;
        EXPECT_EQ(window.windowTitle().toStdString(), "销售换货");
        EXPECT_EQ(window.button("保存"), nullptr);
        auto* note = window.findChild<QLabel*>(QStringLiteral("差额注释"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text().toStdString(), "差额注释：正(+)应收款；负(－)应付款");

        prompts.answer_pick(checkout_id() + "|KJ1");
        click(&window, "超级按钮6");
        EXPECT_EQ(window.text("销售订货单编号"), "KJ1");
        EXPECT_EQ(window.text("客户名称"), "城南五金");
        EXPECT_EQ(window.text("状态"), "已确认");
        EXPECT_EQ(window.text("电话框"), "8801");
        // The goods bought: what the delivery has left; the new goods start alike.
        for (platform::ui::ListView* view : {window.bought_view(), window.grid_view()}) {
            ASSERT_EQ(shown_rows(view), 2);
            EXPECT_EQ(shown_cell(view, 0, "商品编号"), "G1");
            EXPECT_EQ(shown_cell(view, 0, "数量"), "2");
            EXPECT_EQ(shown_cell(view, 1, "商品编号"), "G2");
            EXPECT_EQ(shown_cell(view, 1, "数量"), "2");
        }
        EXPECT_EQ(window.text("原金额"), "68.00");
        EXPECT_EQ(window.text("订货总额"), "68.00");
        EXPECT_EQ(window.text("编辑框3"), "1.5");
        EXPECT_EQ(window.text("补差额"), "0.00");
        window.grab().save("/tmp/sales_exchange_window.png");

        // The orange juice is not taken again: its row leaves the new goods only.
        window.grid().set_current_row(1);
        click(&window, "超级按钮4");
        EXPECT_EQ(shown_rows(window.grid_view()), 1);
        EXPECT_EQ(shown_rows(window.bought_view()), 2);
        EXPECT_EQ(window.text("订货总额"), "48.00");
        EXPECT_EQ(window.text("原金额"), "68.00");
        EXPECT_EQ(window.text("编辑框3"), "0");
        EXPECT_EQ(window.text("补差额"), "-18.50");

        // No warehouse chosen, none for the return either: refused, and the
        // exchange stays on screen as it was.
        prompts.answer_pick("").answer_pick("");
        click(&window, "处理");
        EXPECT_EQ(shown_messages(), std::vector<std::string>{"没有选择分仓！"});
        EXPECT_EQ(shown_rows(window.grid_view()), 1);
        EXPECT_EQ(shown_rows(window.bought_view()), 2);
        EXPECT_EQ(window.text("补差额"), "-18.50");
        EXPECT_EQ(window.text("销售订货单编号"), "KJ1");
        EXPECT_TRUE(window.button("处理")->isEnabled());
        EXPECT_EQ(stored("销售订货", "状态", common::sql_eq(db, "销售订货单编号", "DH1")), "已确认");
        prompts.clear();

        // The warehouse, the return's and the new sale's matching, and the print.
        prompts.answer_pick("1|一号仓||").answer_cancel().answer_cancel().answer_ok();
        click(&window, "处理");
        EXPECT_EQ(prompts.pending(), 0u) << testing::PrintToString(shown_messages());
        EXPECT_EQ(prompts.shown().back().text, "销售订单退换货处理完毕！是否打印销售换货单？");
        EXPECT_EQ(shown_rows(window.grid_view()), 0);
        EXPECT_EQ(shown_rows(window.bought_view()), 0);
        EXPECT_EQ(window.text("销售订货单编号"), "");
        EXPECT_EQ(window.text("补差额"), "");

        // Taken again, the sale is refused and nothing is loaded.
        prompts.clear();
        prompts.answer_pick(checkout_id() + "|KJ1");
        click(&window, "超级按钮6");
        EXPECT_EQ(shown_messages(), std::vector<std::string>{"该销售单已换货，不能进行换货处理！"});
        EXPECT_EQ(shown_rows(window.bought_view()), 0);
        window.reject();
    });
    const std::string handle = platform::db::publish_connection(db);
    EXPECT_EQ(run_sales_entry("销售换货", 0, handle.c_str(), nullptr, nullptr), entry_done);
    ASSERT_TRUE(driven);

    EXPECT_EQ(stored("销售订货", "状态", common::sql_eq(db, "销售订货单编号", "DH1")), "已换货");
    const std::string returned = stored("销售退货", "销售退货单编号",
                                        common::sql_eq(db, "销售送货单编号", "SH1") + " and " +
                                            common::sql_eq(db, "状态", "已处理") + " and [销售退货单编号]<>'TH0'");
    ASSERT_FALSE(returned.empty());
    EXPECT_EQ(platform::text::to_number(stored("销售退货", "退货总额", common::sql_eq(db, "销售退货单编号", returned))),
              68);
    const std::string new_order =
        stored("销售订货", "销售订货单编号", "[销售订货单编号]<>'DH1' and " + common::sql_eq(db, "状态", "已确认"));
    ASSERT_FALSE(new_order.empty());
    EXPECT_EQ(
        platform::text::to_number(stored("销售订货", "订货总额", common::sql_eq(db, "销售订货单编号", new_order))), 48);
    // Two G1 came back and two went out; both G2 came back.
    EXPECT_DOUBLE_EQ(stock("G1"), 10);
    EXPECT_DOUBLE_EQ(stock("G2"), 12);

    // The customer's record holds both halves and the difference: the goods
    // taken back, then the goods given, each line under its word.
    const std::string text = testsupport::pdftotext(pdf);
    for (const std::string& part :
         {std::string("销售换货单"), std::string("KJ1"), returned, new_order, std::string("退回金额"),
          std::string("68.00"), std::string("换货金额"), std::string("48.00"), std::string("原优惠金额"),
          std::string("1.50"), std::string("差额"), std::string("-18.50")})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string row = text.substr(at, end - at);
        for (const char* kind : {"退回", "换出"})
            if (row.find(kind) != std::string::npos && row.find("金额") == std::string::npos)
                lines.push_back(std::string(kind) + (row.find("苹果汁") != std::string::npos ? " 苹果汁"
                                                     : row.find("橙汁") != std::string::npos ? " 橙汁"
                                                                                             : ""));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"退回 苹果汁", "退回 橙汁", "换出 苹果汁"})) << text;
}

// The sale picker offers the sales' checkouts only, not a return's; a sale
// whose order cannot be found is refused with a message and leaves the
// window as it was.
TEST_F(ExchangeWindowTest, TheSalePickerOffersSalesAndASaleWithoutAnOrderIsRefused) {
    run("update [客户结帐] set [结帐类型]='销售商品' where [客户结帐单编号]='KJ1'");
    insert("客户结帐", {{"客户结帐单编号", "KJ2"}, {"货单编号", "TH0"}, {"结帐类型", "销售退货"}, {"状态", "待结帐"}});
    insert("客户结帐", {{"客户结帐单编号", "KJ3"}, {"货单编号", "SH9"}, {"结帐类型", "销售商品"}, {"状态", "已结帐"}});
    std::vector<std::string> offered;
    for (const platform::maker::PickerRow& row : platform::maker::document_rows(db, "客户结帐", "", "销售商品").rows)
        offered.push_back(row.cells.front());
    EXPECT_EQ(offered, (std::vector<std::string>{"KJ3", "KJ1"}));

    SalesExchangeWindow window(db);
    window.show();
    const std::string kj3 = stored("客户结帐", "ID", common::sql_eq(db, "客户结帐单编号", "KJ3"));
    prompts.answer_pick(kj3 + "|KJ3||");
    click(&window, "超级按钮6");
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().front().caption, "选择业务");
    EXPECT_EQ(prompts.shown().front().arguments.at(2), "销售商品");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{exchange_without_order_message});
    EXPECT_EQ(window.text("销售订货单编号"), "");
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(library_context().document_saved, 0);

    prompts.clear();
    prompts.answer_pick(checkout_id() + "|KJ1||");
    click(&window, "超级按钮6");
    EXPECT_TRUE(shown_messages().empty());
    EXPECT_EQ(window.text("销售订货单编号"), "KJ1");
    EXPECT_EQ(shown_rows(window.bought_view()), 2);
}

// The sale picker of the exchange offers only the sales that may still be
// exchanged, and the other parts of an order delivered in parts one part of
// which was exchanged (not a part the exchange withdrew): found by their
// number, they are refused, sending the clerk to 销售退货.
TEST_F(ExchangeWindowTest, ThePickerOffersWhatCanBeExchangedAndAnOrderInPartsIsRefusedTruthfully) {
    insert("销售送货", {{"销售送货单编号", "SH2"}, {"销售订货单编号", "DH1"}, {"状态", "已处理"}});
    line("销售送货明细", "销售送货单编号", "SH2", "G2", "橙汁", "1", "10");
    insert("销售订货", {{"销售订货单编号", "DH2"}, {"状态", "未确认"}, {"客户编号", "C01"}});
    insert("销售送货", {{"销售送货单编号", "SH3"}, {"销售订货单编号", "DH2"}, {"状态", "已处理"}});
    for (const auto& [checkout, delivery] : {std::pair{"KJ2", "SH2"}, std::pair{"KJ3", "SH3"}})
        insert("客户结帐",
               {{"客户结帐单编号", checkout}, {"货单编号", delivery}, {"结帐类型", "销售商品"}, {"状态", "待结帐"}});
    run("update [客户结帐] set [结帐类型]='销售商品' where [客户结帐单编号]='KJ1'");
    const auto offered = [&](const std::string& typed = "") {
        std::vector<std::string> numbers;
        for (const platform::maker::PickerRow& row :
             platform::maker::document_rows(db, "客户结帐", typed, "销售商品", true).rows)
            numbers.push_back(row.cells.front());
        return numbers;
    };
    EXPECT_EQ(offered(), (std::vector<std::string>{"KJ2", "KJ1"}));

    SalesExchangeWindow window(db);
    window.show();
    prompts.answer_pick(checkout_id() + "|KJ1||");
    click(&window, "超级按钮6");
    EXPECT_EQ(prompts.shown().front().arguments.back(), "换货");

    run("update [销售订货] set [状态]='已换货' where [销售订货单编号]='DH1'");
    EXPECT_EQ(offered(), (std::vector<std::string>{"KJ2", "KJ1"}));
    EXPECT_EQ(offered("KJ2"), std::vector<std::string>{"KJ2"});
    prompts.clear();
    const std::string kj2 = stored("客户结帐", "ID", common::sql_eq(db, "客户结帐单编号", "KJ2"));
    prompts.answer_pick(kj2 + "|KJ2||");
    click(&window, "超级按钮6");
    EXPECT_EQ(shown_messages(), std::vector<std::string>{exchange_part_refusal});
    EXPECT_EQ(shown_rows(window.bought_view()), 0);
    EXPECT_EQ(window.text("补差额"), "");

    // The part an exchange withdrew is gone from the picker; an order in
    // one delivery, exchanged, offers nothing.
    run("update [销售送货] set [状态]='已换货' where [销售送货单编号]='SH1'");
    EXPECT_EQ(offered(), std::vector<std::string>{"KJ2"});
    run("delete from [销售送货] where [销售送货单编号]='SH2'");
    EXPECT_TRUE(offered().empty());
}

// A sale whose goods still wait on its stock-out and whose earlier return's
// refund was paid or settled cannot be withdrawn: taken, the forced return
// declined, the clerk is told why at once and nothing stays on screen (no
// difference that could never be stored); accepted, the sale is taken for
// the forced return.
TEST_F(ExchangeWindowTest, AnUnsentSaleWhoseRefundWasPaidIsTakenOnlyForTheForcedReturn) {
    run("update [销售订货] set [出库状态]='待出库',[出库单编号]='CK1' where [销售订货单编号]='DH1'");
    insert("商品出库", {{"出库单编号", "CK1"}, {"凭证单号", "SH1"}, {"状态", "待出库"}});
    insert("客户结帐", {{"客户结帐单编号", "KJ0"}, {"货单编号", "TH0"}, {"结帐类型", "销售退货"}, {"状态", "待结帐"}});
    struct Refund {
        const char* name;
        const char* statement;
    };
    const Refund refunds[] = {
        {"paid out", "insert into [客户结帐_tk] ([客户结帐单编号],[付款金额]) values ('KJ0',24)"},
        {"settled", "update [客户结帐] set [状态]='已结帐' where [客户结帐单编号]='KJ0'"},
    };
    SalesExchangeWindow window(db);
    window.show();
    for (const Refund& refund : refunds) {
        SCOPED_TRACE(refund.name);
        run("delete from [客户结帐_tk]");
        run("update [客户结帐] set [状态]='待结帐' where [客户结帐单编号]='KJ0'");
        run(refund.statement);
        prompts.clear();
        prompts.answer_pick(checkout_id() + "|KJ1").answer_cancel();
        click(&window, "超级按钮6");
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{exchange_refund_paid_message("TH0")});
        EXPECT_EQ(window.text("销售订货单编号"), "");
        EXPECT_EQ(shown_rows(window.bought_view()), 0);
        EXPECT_EQ(shown_rows(window.grid_view()), 0);
        for (const char* box : {"原金额", "订货总额", "补差额"}) EXPECT_EQ(window.text(box), "") << box;

        prompts.clear();
        prompts.answer_pick(checkout_id() + "|KJ1").answer_ok();
        click(&window, "超级按钮6");
        EXPECT_TRUE(shown_messages().empty());
        EXPECT_EQ(window.text("销售订货单编号"), "KJ1");
        EXPECT_EQ(shown_rows(window.bought_view()), 2);
        EXPECT_EQ(window.text("补差额"), "0.00");
    }
}

// A sale whose goods still wait on its stock-out: whether they come back is
// asked as the sale is taken, and declined, the sale is withdrawn whole. The
// difference shown before 处理 is the one the exchange stores (the customer
// owes the new goods) and prints, and the print names the withdrawn goods.
TEST_F(ExchangeWindowTest, AWithdrawnSaleShowsStoresAndPrintsOneDifference) {
    run("update [销售订货] set [出库状态]='待出库',[出库单编号]='CK1' where [销售订货单编号]='DH1'");
    insert("商品出库", {{"出库单编号", "CK1"}, {"凭证单号", "SH1"}, {"状态", "待出库"}});
    insert("客户结帐_skxm", {{"客户结帐单编号", "KJ1"}, {"应收款项", "销售货款"}, {"应收金额", "92"}});
    const std::string pdf = folder + "/withdrawn.pdf";
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    printer.set("PDF:" + pdf);

    SalesExchangeWindow window(db);
    window.show();
    prompts.answer_pick(checkout_id() + "|KJ1").answer_cancel();
    click(&window, "超级按钮6");
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[1].text, exchange_no_stock_out_question);
    EXPECT_EQ(window.text("原金额"), "68.00");
    // The orange juice is not taken again: the new goods are two apple juices.
    window.grid().set_current_row(1);
    click(&window, "超级按钮4");
    EXPECT_EQ(window.text("订货总额"), "48.00");
    EXPECT_EQ(window.text("编辑框3"), "0");
    EXPECT_EQ(window.text("补差额"), "48.00");

    // The warehouse the new goods leave from, the new sale's question, the print.
    prompts.clear();
    prompts.answer_pick("1|一号仓||").answer_cancel().answer_ok();
    click(&window, "处理");
    EXPECT_EQ(prompts.pending(), 0u) << testing::PrintToString(shown_messages());
    // Stored: the old bill is gone, the customer owes the new goods.
    EXPECT_EQ(stored("客户结帐", "客户结帐单编号", common::sql_eq(db, "货单编号", "SH1")), "");
    EXPECT_EQ(stored("销售退货", "销售退货单编号", "1=1"), "");
    EXPECT_EQ(platform::text::to_number(stored("客户结帐_skxm", "应收金额", "1=1")), 48);
    EXPECT_EQ(stored("商品出库", "出库单编号", common::sql_eq(db, "凭证单号", "SH1")), "");

    const std::string text = testsupport::pdftotext(pdf);
    for (const std::string& part : {std::string("撤回金额"), std::string("68.00"), std::string("换货金额"),
                                    std::string("差额"), std::string("48.00")})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    for (const std::string& wrong : {std::string("退回金额"), std::string("-18.50"), std::string("原优惠金额")})
        EXPECT_EQ(text.find(wrong), std::string::npos) << wrong << " in\n" << text;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string row = text.substr(at, end - at);
        for (const char* kind : {"撤回", "换出"})
            if (row.find(kind) != std::string::npos && row.find("金额") == std::string::npos)
                lines.push_back(std::string(kind) + (row.find("苹果汁") != std::string::npos ? " 苹果汁"
                                                     : row.find("橙汁") != std::string::npos ? " 橙汁"
                                                                                             : ""));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"撤回 苹果汁", "撤回 橙汁", "换出 苹果汁"})) << text;
}

} // namespace
