// Returns and gift redemption on a real database: the pay command's shop
// and folder (tests/till/posting/pay/pay_fixture.h), sales paid through the real
// pay command, then returned or redeemed through the routines the windows
// call. Message boxes, questions and input boxes go to the scripted
// prompter.
#pragma once

#include "common/data_access.h"
#include "tests/till/posting/pay/pay_fixture.h"
#include "till/posting/reversal.h"
#include "till/posting/sale_lookup.h"
#include "till/returns/gift_redemption.h"
#include "till/returns/returns.h"

#include <mutex>

namespace returns_test {

using pay_test::biscuits;
using pay_test::crisps;
using pay_test::member_name;
using pay_test::member_number;
using pay_test::num;
using pay_test::Row;
using pay_test::umbrella;
using pay_test::water;

// Takes every proposal: the cash-back the return proposes (kept for the
// test), every gift offered back. Messages are kept.
class TakesWhatIsProposed : public platform::ui::Prompter {
public:
    std::vector<std::string> proposed, messages;
    void message(const std::string& text, const std::string&, platform::ui::MessageIcon, bool) override {
        messages.push_back(text);
    }
    bool question_ok_cancel(const std::string&, const std::string&, bool) override { return true; }
    bool question_yes_no(const std::string&, const std::string&) override { return true; }
    std::optional<std::string> input_text(const std::string&, const std::string&, const std::string& initial,
                                          bool) override {
        return initial;
    }
    std::optional<double> input_number(const std::string&, const std::string&, const std::string& initial,
                                       bool) override {
        proposed.push_back(initial);
        return platform::text::to_number(initial);
    }
    std::string pick(const std::string&, const std::vector<std::string>&) override { return {}; }
};

// Answers every till alike, from any thread: nothing of the cash-back taken
// back (that the second till may not take it too is the single till's
// rule), every gift taken back; messages are kept.
class EveryTillAgrees : public platform::ui::Prompter {
public:
    void message(const std::string& text, const std::string&, platform::ui::MessageIcon, bool) override {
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
        return 0.0;
    }
    std::string pick(const std::string&, const std::vector<std::string>&) override { return {}; }

    std::vector<std::string> messages() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    void clear() {
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

class ReturnsFixture : public pay_test::PayFixture {
protected:
    void SetUp() override {
        PayFixture::SetUp();
        if (HasFatalFailure()) return;
        pay_with({});
    }

    // Pays a sale of the lines (with the member when asked) and returns its
    // checkout number.
    std::string sold(const std::vector<std::pair<pay_test::Goods, double>>& lines, bool member = false) {
        till::SaleScreen screen = sale(lines);
        if (member) attach_member(screen);
        EXPECT_TRUE(pay(screen));
        const std::vector<std::string> numbers = checkout_numbers();
        return numbers.empty() ? std::string() : numbers.back();
    }

    // A gift item with goods and gift stock, handed out at the till by a
    // member rule of the level.
    void member_gift_item(const pay_test::Goods& gift, const char* level, const char* quantity,
                          const std::string& goods_stock, const std::string& gift_stock) {
        insert("商品", {{"商品编号", gift.item},
                        {"商品名称", gift.name},
                        {"单位", "个"},
                        {"条形码", gift.barcode},
                        {"分类码", gift.category}});
        for (const char* table : {"shop_num_hp", "shop_num_zp"})
            insert(table, {{"商品编号", gift.item},
                           {"分仓", db::main_warehouse},
                           {"条形码", gift.barcode},
                           {"单位", "个"},
                           {"数量", table == std::string("shop_num_zp") ? gift_stock : goods_stock}});
        insert("member_gift", {{"分类码", "HY01"},
                               {"分类名称", "普通会员"},
                               {"会员等级", level},
                               {"赠品编号", gift.item},
                               {"赠品名称", gift.name},
                               {"分仓", db::main_warehouse},
                               {"条形码", gift.barcode},
                               {"数量", quantity},
                               {"销售前台兑换", "Y"}});
    }

    // The umbrella handed out at the till to the member of the sale, which
    // makes the member's number known to a return of the sale.
    void umbrella_for_members(const std::string& gift_stock = "100") {
        member_gift_item(umbrella, "银卡", "1", "100", gift_stock);
    }

    // The return window after a sale number was typed and Enter pressed.
    till::ReturnScreen loaded_return(const std::string& sale_number) {
        till::ReturnScreen screen;
        load_return(screen, db, sale_number);
        return screen;
    }

    // The return window of a till on `connection` after the sale number was
    // typed and Enter pressed; with a `quantity`, that quantity typed into
    // every row.
    static void load_return(till::ReturnScreen& screen, platform::db::Database& connection,
                            const std::string& sale_number, const std::string& quantity = {}) {
        till::reset_return_window(screen, connection);
        screen.销售单编号 = sale_number;
        till::load_sale_for_return(screen, connection);
        if (!quantity.empty())
            for (int row = 0; row < screen.框.row_count(); ++row) screen.框.set_cell(row, "数量", quantity);
    }

    // A till on `connection` returns the sale (every row, or `quantity` of
    // each): whether the return was posted.
    static bool return_sale(platform::db::Database& connection, const std::string& sale_number,
                            const std::string& quantity = {}) {
        till::ReturnScreen screen;
        load_return(screen, connection, sale_number, quantity);
        return till::post_sales_return(screen, connection).ok;
    }

    // The redemption window of a till on `connection` after the sale number
    // was typed and Enter pressed.
    static void load_gifts(till::GiftScreen& screen, platform::db::Database& connection,
                           const std::string& sale_number) {
        till::reset_gift_window(screen);
        screen.销售单编号 = sale_number;
        till::load_sale_for_gifts(screen, connection);
    }

    // A till on `connection` redeems the sale's gifts: whether it did.
    static bool redeem_sale(platform::db::Database& connection, const std::string& sale_number) {
        till::GiftScreen screen;
        load_gifts(screen, connection, sale_number);
        return till::redeem_gifts(screen, connection);
    }

    // Sets the quantity of the row of an item through the quantity box.
    void type_quantity(till::ReturnScreen& screen, const std::string& item, const std::string& typed) {
        for (int row = 0; row < screen.框.row_count(); ++row)
            if (screen.框.cell(row, "商品编号") == item) screen.框.set_current_row(row);
        prompts.answer_text(typed);
        till::edit_return_quantity(screen, db);
    }

    double stock(const std::string& table, const std::string& item) {
        return num(one("select sum([数量]) as [n] from [" + table + "] where " + common::sql_eq(db, "商品编号", item))
                       .at("n"));
    }
    Row member_row() { return one("select * from [会员] where " + common::sql_eq(db, "会员编号", member_number)); }
    std::string delivery_of(const std::string& sale_number) { return checkout(sale_number).at("货单编号"); }
    // The sale's delivery row, which every return and gift redemption of the
    // sale locks first: the row tills acting on one sale at once wait for.
    std::string delivery_row(const std::string& sale_number) {
        return "select * from [" + common::header_table_of_form(db, "销售送货") + "] where " +
               common::sql_eq(db, "销售送货单编号", delivery_of(sale_number));
    }
    // The stock rows of `table` of the items.
    std::string stock_rows(const std::string& table, const std::vector<std::string>& items) {
        return "select * from [" + table + "] where " + common::sql_in(db, "商品编号", items);
    }
    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const platform::ui::Shown& shown : prompts.messages()) texts.push_back(shown.text);
        return texts;
    }
    bool shown(const std::string& text) const {
        for (const std::string& message : message_texts())
            if (message.find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace returns_test
