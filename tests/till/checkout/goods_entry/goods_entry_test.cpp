// Goods entry end to end on real databases: the line it adds, the stock-row
// filters, the shortage paths, the low-stock reminder, quotes in codes and
// names, bad input, the customer display and a scan on the demo shop.
#include "tests/till/checkout/goods_entry/goods_entry_fixture.h"
#include "till/checkout/line_edits.h"

#include "common/datetime.h"
#include "common/maker_commands.h"
#include "db/demo_shop.h"
#include "tests/support/pty.h"

#include <algorithm>
#include <unistd.h>

namespace goods_entry_test {
namespace {

class GoodsEntryTest : public GoodsEntryFixture {};

// ---- the new line ------------------------------------------------------------------

TEST_F(GoodsEntryTest, ScanAddsTheChosenStockLineWithPriceRateAndTotals) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "6920000000011", .price = "12.5", .rate = "0.9"});
    stock({.number = "G001", .barcode = "6920000000011", .quantity = "3", .batch = "P20250101"});
    const long long row_id = stock({.number = "G001",
                                    .barcode = "6920000000011",
                                    .quantity = "20",
                                    .batch = "P20250301",
                                    .produced = "2025-03-01",
                                    .expiry = "2026-03-01"});
    const std::string handle = platform::db::publish_connection(db());

    prompter_.answer_pick("7|G001|矿泉水|").answer_pick(std::to_string(row_id) + "|6920000000011|瓶|");
    scan("6920000000011", "2");

    ASSERT_EQ(grid().row_count(), 1);
    const Row expected = {{"商品编号", "G001"},
                          {"商品名称", "矿泉水"},
                          {"包装规格", "瓶"},
                          {"规格编号", "GG001"},
                          {"单位", "瓶"},
                          {"条形码", "6920000000011"},
                          {"产品批号", "P20250301"},
                          {"生产日期", "2025-03-01"},
                          {"有效期至", "2026-03-01"},
                          {"备注", "  "},
                          {"单价", "12.50"},
                          {"数量", "2"},
                          {"折扣", "-1.25"},
                          {"金额", "22.50"}};
    for (const auto& [column, value] : expected) EXPECT_EQ(grid().cell(0, column), value) << column;
    EXPECT_EQ(grid().cell(0, 0), "");
    EXPECT_EQ(grid().current_row(), 0);

    EXPECT_EQ(screen_.商品金额, "22.50");
    EXPECT_EQ(screen_.合计金额, "22.50");
    EXPECT_EQ(screen_.合计数量, "2.00");
    EXPECT_EQ(screen_.销售折扣金额, "优惠折扣：2.50");
    EXPECT_EQ(screen_.商品数量, "1");
    EXPECT_EQ(screen_.商品编码, "");
    EXPECT_EQ(screen_.focus, "商品编码");

    // The pickers get the connection, the warehouse, the resolved code and
    // the text as it was typed.
    const auto shown = picks();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "智能输入");
    EXPECT_EQ(shown[0].arguments, (std::vector<std::string>{handle, "6920000000011", ""}));
    EXPECT_EQ(shown[1].caption, "分仓详细商品选择");
    EXPECT_EQ(shown[1].arguments, (std::vector<std::string>{handle, warehouse, "G001", "6920000000011"}));

    // Goods entry never moves stock, and 23 on hand stays above the minimum.
    EXPECT_DOUBLE_EQ(number("select sum([数量]) from shop_num_hp"), 23);
    EXPECT_TRUE(reminders().empty());
}

// A price of a three-decimal column shows with its third decimal, and the
// amount is worked out from it.
TEST_F(GoodsEntryTest, APriceKeepsTheDigitsItsColumnHolds) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "9.999"});
    stock({.number = "G001", .barcode = "B1"});
    nothing_picked_twice();
    scan("B1", "7");
    ASSERT_EQ(grid().row_count(), 1);
    EXPECT_EQ(grid().cell(0, "单价"), "9.999");
    EXPECT_EQ(grid().cell(0, "金额"), "69.99");
    EXPECT_EQ(screen_.合计金额, "69.99");
}

TEST_F(GoodsEntryTest, SecondLineAddsToTheTotals) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "1.5"});
    goods({.number = "G002", .name = "可乐", .barcode = "B2", .price = "3"});
    stock({.number = "G001", .barcode = "B1"});
    stock({.number = "G002", .barcode = "B2"});

    nothing_picked_twice();
    scan("B1", "4");
    nothing_picked_twice();
    scan("G002", "0.5");

    ASSERT_EQ(grid().row_count(), 2);
    EXPECT_EQ(grid().cell(1, "商品编号"), "G002");
    EXPECT_EQ(grid().cell(1, "金额"), "1.50");
    EXPECT_EQ(grid().current_row(), 1);
    EXPECT_EQ(screen_.商品金额, "1.50");
    EXPECT_EQ(screen_.合计金额, "7.50");
    EXPECT_EQ(screen_.合计数量, "4.50");
    EXPECT_EQ(screen_.销售折扣金额, "优惠折扣：0.00");
}

TEST_F(GoodsEntryTest, EmptyGoodsBoxDoesNothing) {
    screen_.商品数量 = "3";
    screen_.focus = "商品数量";
    scan("", "3");
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_EQ(grid().row_count(), 0);
    EXPECT_EQ(screen_.商品数量, "3");
    EXPECT_EQ(screen_.focus, "商品数量");
}

// ---- which stock row becomes the line ------------------------------------------------

TEST_F(GoodsEntryTest, StockLineFilters) {
    struct Case {
        const char* what;
        const char* typed;
        const char* negative_stock;   // [possale] neinavsale
        int picked_row;               // index into the rows below; -1: nothing picked; 9: a row that is gone
        const char* picked_barcode;
        const char* picked_spec;
        const char* line_batch;       // nullptr: no line
        const char* line_barcode;     // nullptr: either row without a batch
        const char* line_spec;
    };
    // Rows of G001 in the main warehouse unless said otherwise:
    //  0: barcode B1, no batch, 瓶, 5      1: barcode B1, batch P1, 瓶, 5
    //  2: barcode B9, no batch, 箱, 2      3: barcode B1, batch P2, 瓶, 0
    //  4: barcode B1, batch P3, 瓶, 50 in the store warehouse
    const Case cases[] = {
        {"nothing picked: only rows without a batch", "G001", "0", -1, "", "", "", nullptr, nullptr},
        {"typed barcode is used as the code", "B1", "0", -1, "", "", "", "B1", "瓶"},
        {"picked row gives its batch", "G001", "0", 1, "B1", "瓶", "P1", "B1", "瓶"},
        {"picked barcode narrows the goods number", "G001", "0", 2, "B9", "箱", "", "B9", "箱"},
        {"picked spec of a row that is gone", "G001", "0", 9, "", "箱", "", "B9", "箱"},
        {"spec the warehouse lacks", "G001", "0", 9, "", "袋", nullptr, "", ""},
        {"batch of another warehouse", "G001", "0", 4, "B1", "瓶", nullptr, "", ""},
        {"row at zero without negative stock", "G001", "0", 3, "B1", "瓶", nullptr, "", ""},
        {"row at zero with negative stock", "G001", "1", 3, "B1", "瓶", "P2", "B1", "瓶"},
        {"barcode of other goods does not match", "B9", "0", 0, "B1", "瓶", nullptr, "", ""},
    };
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "2"});
    const long long ids[] = {
        stock({.number = "G001", .barcode = "B1", .quantity = "5"}),
        stock({.number = "G001", .barcode = "B1", .quantity = "5", .batch = "P1"}),
        stock({.number = "G001", .barcode = "B9", .quantity = "2", .spec = "箱", .spec_number = "GG002"}),
        stock({.number = "G001", .barcode = "B1", .quantity = "0", .batch = "P2"}),
        stock({.number = "G001", .barcode = "B1", .quantity = "50", .batch = "P3", .warehouse = db::store_warehouse}),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings("possale", "neinavsale", c.negative_stock);
        screen_.销售商品列表框1.clear_rows();
        const std::string id = c.picked_row == 9   ? std::string("999999")
                               : c.picked_row >= 0 ? std::to_string(ids[c.picked_row])
                                                   : std::string();
        prompter_.answer_pick("").answer_pick(
            c.picked_row < 0 ? std::string() : id + "|" + c.picked_barcode + "|" + c.picked_spec + "|");
        scan(c.typed);
        if (!c.line_batch) {
            EXPECT_EQ(grid().row_count(), 0);
        } else {
            ASSERT_EQ(grid().row_count(), 1);
            EXPECT_EQ(grid().cell(0, "产品批号"), c.line_batch);
            if (c.line_barcode) {
                EXPECT_EQ(grid().cell(0, "条形码"), c.line_barcode);
                EXPECT_EQ(grid().cell(0, "包装规格"), c.line_spec);
            }
        }
        EXPECT_EQ(screen_.商品编码, "");
        EXPECT_EQ(screen_.商品数量, "1");
        release_reminder_lock();
    }
    EXPECT_TRUE(questions().empty());
}

TEST_F(GoodsEntryTest, CodeThatIsAlsoAnotherGoodsBarcodeCountsBothInTheStock) {
    goods({.number = "X1", .name = "甲", .barcode = "BX", .price = "1"});
    goods({.number = "Y1", .name = "乙", .barcode = "X1", .price = "1"});
    stock({.number = "X1", .barcode = "BX", .quantity = "1"});
    stock({.number = "Y1", .barcode = "X1", .quantity = "1"});
    // 2 on hand under "X1" (one by number, one by barcode): no shortage. The
    // line takes both from one row, which only negative stock allows.
    settings("possale", "neinavsale", "1");
    nothing_picked_twice();
    scan("X1", "2");
    EXPECT_TRUE(questions().empty());
    ASSERT_EQ(grid().row_count(), 1);
}

// ---- shortage --------------------------------------------------------------------------

TEST_F(GoodsEntryTest, ShortageWithAGoodsChosenInThePickListGoesOnWithoutAsking) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "2"});
    goods({.number = "G002", .name = "苏打水", .barcode = "B2", .price = "4"});
    stock({.number = "G001", .barcode = "B1", .quantity = "2"});
    stock({.number = "G002", .barcode = "B2", .quantity = "9"});
    std::vector<std::string> requests;
    till::set_goods_pick_list([&](const std::string& request) {
        requests.push_back(request);
        return std::string("G002");
    });

    nothing_picked_twice();
    scan("G001", "3");

    EXPECT_EQ(requests, std::vector<std::string>{"G001"});
    EXPECT_TRUE(questions().empty());
    ASSERT_EQ(grid().row_count(), 1);
    EXPECT_EQ(grid().cell(0, "商品编号"), "G002");
    EXPECT_EQ(grid().cell(0, "金额"), "12.00");
    // The stock is not read again: the low-stock test still uses the 2 of
    // the code typed (2 - 3 is below the minimum 0) for the chosen goods.
    auto raised = reminders();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0]["提醒标题"], "库存警戒：G002");
    EXPECT_EQ(raised[0]["提醒说明"], "商品库存已经到达最低库限,请即时补货：G002 = 2");
}

// Nothing chosen in the pick list: nothing can be sold, and the cashier is
// told why in one message (there is no question that could lead anywhere).
TEST_F(GoodsEntryTest, ShortageNothingChosenSaysWhyAndLeavesTheSaleAsItWas) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "2"});
    stock({.number = "G001", .barcode = "B1", .quantity = "5"});
    nothing_picked_twice();
    scan("G001", "2");
    ASSERT_EQ(grid().row_count(), 1);
    const platform::ui::ListModel before = grid();
    const std::string total = screen_.合计金额;
    const auto reminders_before = reminders().size();

    prompter_.clear();
    prompter_.answer_pick("");
    scan("G001", "8");

    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"商品[G001]在分仓[" + std::string(warehouse) + "]的库存只有5，不能销售8！"});
    EXPECT_EQ(grid().rows().size(), before.rows().size());
    EXPECT_EQ(grid().cell(0, "数量"), "2");
    EXPECT_EQ(screen_.合计金额, total);
    EXPECT_EQ(screen_.商品编码, "");
    EXPECT_EQ(screen_.商品数量, "1");
    EXPECT_EQ(screen_.focus, "商品编码");
    EXPECT_EQ(reminders().size(), reminders_before);
    EXPECT_EQ(picks().size(), 1u);   // no stock-line picker without goods
}

TEST_F(GoodsEntryTest, ShortageNothingChosenGoesOnWithAnEmptyCodeAndAddsNothing) {
    // A stock row without a barcode: an empty code must not pick it up.
    goods({.number = "G001", .name = "散装花生", .barcode = "", .price = "2"});
    stock({.number = "G001", .barcode = "", .quantity = "5"});
    goods({.number = "G002", .name = "矿泉水", .barcode = "B2", .price = "2"});
    stock({.number = "G002", .barcode = "B2", .quantity = "1"});

    prompter_.answer_pick("");
    scan("G002", "3");

    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"商品[G002]在分仓[" + std::string(warehouse) + "]的库存只有1，不能销售3！"});
    EXPECT_EQ(grid().row_count(), 0);
    EXPECT_EQ(screen_.合计金额, "0.00");
    EXPECT_TRUE(reminders().empty());   // nothing to warn about without a code
    EXPECT_EQ(picks().size(), 1u);      // no stock-line picker without a code
    EXPECT_EQ(screen_.商品编码, "");
    EXPECT_EQ(screen_.商品数量, "1");
    EXPECT_EQ(screen_.focus, "商品编码");
}

TEST_F(GoodsEntryTest, NegativeStockAllowedAddsTheZeroRowWhenTheSameGoodsIsChosen) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "2"});
    stock({.number = "G001", .barcode = "B1", .quantity = "0"});
    till::set_goods_pick_list([](const std::string& request) { return request; });

    for (const char* allowed : {"0", "1"}) {
        SCOPED_TRACE(allowed);
        settings("possale", "neinavsale", allowed);
        nothing_picked_twice();
        scan("G001");
        EXPECT_EQ(grid().row_count(), std::string(allowed) == "1" ? 1 : 0);
        release_reminder_lock();
    }
    EXPECT_TRUE(questions().empty());
}

// Stock and quantity compare unrounded: a decimal stock sold exactly is no
// shortage, a hair more is.
TEST_F(GoodsEntryTest, DecimalStockSoldExactlyIsNoShortage) {
    struct Case {
        const char* what;
        std::vector<const char*> rows;
        const char* quantity;
        bool shortage;
    };
    const Case cases[] = {
        {"two rows summing to 0.3", {"0.1", "0.2"}, "0.3", false},
        {"large stock with cents", {"12345.67"}, "12345.67", false},
        {"five decimals", {"1.23456"}, "1.23456", false},
        {"three rows of thirds", {"0.33333", "0.33333", "0.33334"}, "1", false},
        {"one hundred-thousandth short", {"1.23456"}, "1.23457", true},
    };
    // Several rows make up the stock one line takes: only negative stock
    // lets a line take more than its own row; the sum is what is tested.
    settings("possale", "neinavsale", "1");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string number = "D" + std::to_string(++n);
        goods({.number = number, .name = "散装", .barcode = number + "B", .price = "1", .minimum = "-1"});
        for (const char* quantity : c.rows) stock({.number = number, .barcode = number + "B", .quantity = quantity});
        screen_.销售商品列表框1.clear_rows();
        prompter_.clear();
        prompter_.answer_pick("");
        if (!c.shortage) prompter_.answer_pick("");
        scan(number, c.quantity);
        EXPECT_TRUE(questions().empty());
        EXPECT_EQ(messages().size(), c.shortage ? 1u : 0u);
        EXPECT_EQ(grid().row_count(), c.shortage ? 0 : 1);
    }
    EXPECT_TRUE(reminders().empty());
}

// ---- low-stock reminder ----------------------------------------------------------------

TEST_F(GoodsEntryTest, ReminderBoundary) {
    struct Case {
        const char* stock;
        const char* quantity;
        const char* minimum;   // "" = NULL, reads 0
        bool reminder;
    };
    const Case cases[] = {
        {"5", "5", "0", true}, {"6", "5", "0", false},       {"8", "5", "3", true},  {"8.5", "5", "3", false},
        {"5", "5", "", true},  {"5.00001", "5", "0", false}, {"10", "2", "8", true}, {"10", "2", "7.99999", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string number = "R" + std::to_string(++n);
        SCOPED_TRACE(number);
        goods({.number = number, .name = "甲", .barcode = number + "B", .price = "1", .minimum = c.minimum});
        stock({.number = number, .barcode = number + "B", .quantity = c.stock});
        const auto before = reminders().size();
        nothing_picked_twice();
        scan(number, c.quantity);
        EXPECT_EQ(reminders().size(), before + (c.reminder ? 1 : 0));
        EXPECT_EQ(grid().row_count(), n);   // the reminder never stops the entry
        release_reminder_lock();
    }
}

TEST_F(GoodsEntryTest, LowStockReminderGoesToEveryOtherUser) {
    insert("system_password", {{"登陆名", "王五"}});
    goods({.number = "G001", .name = "矿泉水", .barcode = "6920000000011", .price = "2", .minimum = "5"});
    stock({.number = "G001", .barcode = "6920000000011", .quantity = "6.5"});
    const long long serial_before =
        static_cast<long long>(number("select [流水] from setup_biaodan where [表单名称]=" + db().literal("提醒")));
    const common::DateTime now = common::now_local();

    // Scanned by barcode: the minimum is found by the barcode too.
    nothing_picked_twice();
    scan("6920000000011", "2");

    auto raised = reminders();
    ASSERT_EQ(raised.size(), 1u);
    Row r = raised[0];
    EXPECT_EQ(r["提醒标题"], "库存警戒：6920000000011");
    EXPECT_EQ(r["重要级别"], "重要");
    EXPECT_EQ(r["发起人"], login);
    EXPECT_EQ(r["发起日期"], common::sql_date_text(now));
    EXPECT_EQ(r["提醒日期"], common::sql_date_text(now));
    EXPECT_EQ(r["提醒时间"].substr(0, 10), common::sql_date_text(now));
    EXPECT_EQ(r["来源"], "创建");
    EXPECT_EQ(r["提醒方式"], "0");
    EXPECT_EQ(r["事务编号"], "");
    EXPECT_EQ(r["提醒说明"], "商品库存已经到达最低库限,请即时补货：6920000000011 = 6.5");
    EXPECT_EQ(r["月"] + r["日"] + r["周"], "");
    // The number of form 提醒, its serial advanced once.
    EXPECT_EQ(r["提醒编号"].substr(0, 2), "TX");
    EXPECT_EQ(number("select [流水] from setup_biaodan where [表单名称]=" + db().literal("提醒")), serial_before + 1);

    const auto receivers = reminder_receivers();
    std::vector<std::string> users;
    for (Row receiver : receivers) {
        users.push_back(receiver["提醒用户"]);
        EXPECT_EQ(receiver["提醒编号"], r["提醒编号"]);
        EXPECT_EQ(receiver["接收状态"], "");
        EXPECT_EQ(receiver["完成状态"], "");
    }
    std::vector<std::string> expected = {db::administrator_login, "王五"};
    std::sort(expected.begin(), expected.end());
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, expected);
    // No message on a reminder from goods entry.
    EXPECT_TRUE(prompter_.messages().empty());
}

// ---- quotes ------------------------------------------------------------------------------

TEST_F(GoodsEntryTest, QuotesInCodesNamesAndWarehouseGoThroughUnchanged) {
    const std::string code = "O'Neil\\'; drop table shop_num_hp; --";
    const std::string store = "仓'A";
    screen_.分仓 = store;
    goods({.number = code, .name = "Tom's \"best\" 'tea'", .barcode = "B'1", .price = "3", .minimum = "100"});
    const long long id =
        stock({.number = code, .barcode = "B'1", .quantity = "4", .batch = "P'1", .spec = "罐'", .warehouse = store});
    std::vector<std::string> requests;
    till::set_goods_pick_list([&](const std::string& request) {
        requests.push_back(request);
        return request;
    });
    // The line takes more than its row holds: only negative stock allows it.
    settings("possale", "neinavsale", "1");

    prompter_.answer_pick("").answer_pick(std::to_string(id) + "|B'1|罐'|");
    scan(code, "5");   // short: the pick list hands the code back

    EXPECT_EQ(requests, std::vector<std::string>{code});
    ASSERT_EQ(grid().row_count(), 1);
    EXPECT_EQ(grid().cell(0, "商品编号"), code);
    EXPECT_EQ(grid().cell(0, "商品名称"), "Tom's \"best\" 'tea'");
    EXPECT_EQ(grid().cell(0, "条形码"), "B'1");
    EXPECT_EQ(grid().cell(0, "产品批号"), "P'1");
    EXPECT_EQ(grid().cell(0, "包装规格"), "罐'");
    EXPECT_EQ(grid().cell(0, "金额"), "15.00");
    auto raised = reminders();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0]["提醒标题"], "库存警戒：" + code);
    EXPECT_EQ(raised[0]["提醒说明"], "商品库存已经到达最低库限,请即时补货：" + code + " = 4");
    EXPECT_DOUBLE_EQ(number("select count(*) from shop_num_hp"), 1);
}

// ---- bad input ------------------------------------------------------------------------------

TEST_F(GoodsEntryTest, UnknownCodeSaysSoAndAddsNothing) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "2"});
    stock({.number = "G001", .barcode = "B1", .quantity = "5"});
    nothing_picked_twice();
    scan("G001");
    const std::string total = screen_.合计金额;

    // The pick list leaves the box empty: there is nothing to enter.
    prompter_.clear();
    prompter_.answer_pick("");
    scan("NOSUCH", "2");
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(messages(), std::vector<std::string>{"商品[NOSUCH]不存在，不能销售！"});
    EXPECT_EQ(grid().row_count(), 1);
    EXPECT_TRUE(reminders().empty());
    EXPECT_EQ(screen_.合计金额, total);
    EXPECT_EQ(screen_.商品编码, "");
    EXPECT_EQ(screen_.商品数量, "1");
}

// Where stock may not go below zero, a line takes no more than its own
// stock row (the row the posting takes it from) has left after the lines
// already on the sale, even when other rows of the goods make up the
// warehouse total; with negative stock allowed it may. A quantity changed
// on a line already on the sale is held to the same row.
TEST_F(GoodsEntryTest, AQuantityAboveTheStockRowIsRefusedWhereStockMayNotGoBelowZero) {
    goods({.number = "G001", .name = "饼干", .barcode = "B1", .price = "2"});
    stock({.number = "G001", .barcode = "B1", .quantity = "4"});
    stock({.number = "G001", .barcode = "B1", .quantity = "6"});
    struct Case {
        const char* what;
        const char* negative_stock;
        std::vector<const char*> earlier;   // lines already on the sale
        const char* quantity;
        bool added;
        const char* message;
    };
    const std::string short_of = "商品[G001]在分仓[" + std::string(warehouse) + "]的库存只有";
    const Case cases[] = {
        {"all the row holds", "0", {}, "4", true, ""},
        {"more than the row, less than the warehouse", "0", {}, "5", false, "4，不能销售5！"},
        {"the row less an earlier line", "0", {"3"}, "2", false, "1，不能销售2！"},
        {"what the earlier line left", "0", {"3"}, "1", true, ""},
        {"negative stock allowed", "1", {}, "5", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings("possale", "neinavsale", c.negative_stock);
        screen_.销售商品列表框1.clear_rows();
        for (const char* earlier : c.earlier) {
            nothing_picked_twice();
            scan("G001", earlier);
        }
        ASSERT_EQ(grid().row_count(), static_cast<int>(c.earlier.size()));
        prompter_.clear();
        nothing_picked_twice();
        scan("G001", c.quantity);
        EXPECT_EQ(grid().row_count(), static_cast<int>(c.earlier.size()) + (c.added ? 1 : 0));
        if (*c.message) EXPECT_EQ(messages(), std::vector<std::string>{short_of + c.message});
        else EXPECT_TRUE(messages().empty());
        EXPECT_EQ(screen_.商品编码, "");
        EXPECT_EQ(screen_.商品数量, "1");
        release_reminder_lock();
    }

    // The quantity box on the line already on the sale.
    settings("possale", "neinavsale", "0");
    screen_.销售商品列表框1.clear_rows();
    nothing_picked_twice();
    scan("G001", "2");
    ASSERT_EQ(grid().row_count(), 1);
    prompter_.clear();
    screen_.商品数量 = "5";
    till::enter_line_quantity(screen_, db());
    EXPECT_EQ(messages(), std::vector<std::string>{short_of + "4，不能销售5！"});
    EXPECT_EQ(grid().cell(0, "数量"), "2");
    EXPECT_EQ(grid().cell(0, "金额"), "4.00");
    prompter_.clear();
    screen_.商品数量 = "4";
    till::enter_line_quantity(screen_, db());
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(grid().cell(0, "数量"), "4");
    EXPECT_EQ(grid().cell(0, "金额"), "8.00");
}

// A quantity that is no quantity sells nothing and says why: no picker is
// asked, no line added, nothing non-finite reaches the totals, and the code
// stays for the cashier to try again with a right quantity.
TEST_F(GoodsEntryTest, AQuantityThatIsNoQuantitySellsNothingAndSaysWhy) {
    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "2"});
    stock({.number = "G001", .barcode = "B1", .quantity = "5"});
    nothing_picked_twice();
    scan("G001", "3");
    ASSERT_EQ(screen_.合计金额, "6.00");

    for (const char* quantity : {"0", "abc", "nan", "inf", "1e308", "-1", "0.000001", "10000000000000", ""}) {
        SCOPED_TRACE(quantity);
        prompter_.clear();
        scan("G001", quantity);
        ASSERT_EQ(prompter_.shown().size(), 1u) << "only the message";
        EXPECT_EQ(prompter_.shown()[0].kind, platform::ui::PromptKind::Message);
        EXPECT_EQ(prompter_.shown()[0].text, till::quantity_refused);
        EXPECT_EQ(grid().row_count(), 1);
        EXPECT_EQ(screen_.合计金额, "6.00");
        EXPECT_EQ(screen_.合计数量, "3.00");
        EXPECT_EQ(screen_.商品编码, "G001");
        EXPECT_EQ(screen_.focus, "商品数量");
    }
}

// ---- helpers of the entry -------------------------------------------------------------------

TEST_F(GoodsEntryTest, SplitPickerReply) {
    struct Case {
        const char* reply;
        long long result;
        const char* part2;
        const char* part3;
        const char* part4;
    };
    const Case cases[] = {
        {"", 0, "a", "b", "c"},         {"0|||", 0, "a", "b", "c"},        {"0|x|y|z", 0, "a", "b", "c"},
        {"-1|x|y|z", 0, "a", "b", "c"}, {"12|x|y|z", 12, "x", "y", "z"},   {"12|x", 12, "x", "b", "c"},
        {"7||", 7, "", "", "c"},        {"3.9|x|y|z|w", 3, "x", "y", "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string p2 = "a", p3 = "b", p4 = "c";
        EXPECT_EQ(common::split_picker_reply(c.reply, &p2, &p3, &p4), c.result);
        EXPECT_EQ(p2, c.part2);
        EXPECT_EQ(p3, c.part3);
        EXPECT_EQ(p4, c.part4);
    }
    EXPECT_EQ(common::split_picker_reply("5|x"), 5);
}

TEST_F(GoodsEntryTest, ReadStockRowBatchWritesOnlyFieldsThatHoldSomething) {
    const long long full = stock({.number = "G001", .batch = "P1", .produced = "2025-03-07", .expiry = "2026-03-07"});
    const long long blank = stock({.number = "G001", .batch = "  "});
    const common::DateTime untouched{2000, 1, 1, 0, 0, 0};

    std::string batch = "old";
    common::DateTime produced = untouched, expiry = untouched;
    till::read_stock_row_batch(db(), full, &batch, &produced, &expiry);
    EXPECT_EQ(batch, "P1");
    EXPECT_EQ(produced, (common::DateTime{2025, 3, 7, 0, 0, 0}));
    EXPECT_EQ(expiry, (common::DateTime{2026, 3, 7, 0, 0, 0}));

    for (long long id : {blank, 0LL, full + blank + 100}) {
        SCOPED_TRACE(id);
        batch = "old";
        produced = expiry = untouched;
        till::read_stock_row_batch(db(), id, &batch, &produced, &expiry);
        EXPECT_EQ(batch, "old");
        EXPECT_EQ(produced, untouched);
        EXPECT_EQ(expiry, untouched);
    }
}

// ---- customer display ----------------------------------------------------------------------

using testsupport::PseudoTerminal;

TEST_F(GoodsEntryTest, NewLineGoesToTheCustomerDisplay) {
    PseudoTerminal pty;
    testsupport::EnvSetting port{"RETAIL_PORT_COM2"};
    port.set(pty.slave_path());
    settings("vascossigin", "vascossport", "COM2");
    settings("possale", "uscossowe", "1");
    till::load_device_settings();

    goods({.number = "G001", .name = "矿泉水", .barcode = "B1", .price = "12.5"});
    stock({.number = "G001", .barcode = "B1", .quantity = "5"});
    screen_.payment.tendered_amount = "50.00";
    screen_.payment.change_amount = "25.00";
    nothing_picked_twice();
    scan("G001", "2");

    const std::string text = "12.50;25.00;50.00;25.00";
    EXPECT_EQ(pty.read_bytes(text.size() + 5), std::string("\x0c\x1bQA") + text + "\r");

    settings("possale", "uscossowe", "0");
    till::load_device_settings();
}

// ---- the demo shop ---------------------------------------------------------------------------

TEST_F(GoodsEntryTest, ScansOnTheDemoShop) {
    const db::Result demo = db::load_demo_shop(db());
    ASSERT_TRUE(demo) << demo.error;

    // A goods sold by weight has only its price per small unit: the first
    // scan derives [单价] and keeps it.
    const auto candidates =
        rows("select s.[ID],s.[商品编号],s.[条形码],s.[规格],g.[折合单位单价],g.[折扣] from shop_num_hp s,[商品] g"
             " where s.[商品编号]=g.[商品编号] and s.[条形码]=g.[条形码] and g.[单价] is null and s.[分仓]=" +
             db().literal(warehouse) + " and s.[数量]>5 order by s.[ID]");
    ASSERT_FALSE(candidates.empty());
    Row goods_row = candidates.front();

    prompter_.answer_pick("1|" + goods_row["商品编号"] + "|")
        .answer_pick(goods_row["ID"] + "|" + goods_row["条形码"] + "|" + goods_row["规格"] + "|");
    scan(goods_row["条形码"], "1.5");

    ASSERT_EQ(grid().row_count(), 1);
    const double price = num(goods_row["折合单位单价"]);
    const double rate = num(goods_row["折扣"]);
    EXPECT_EQ(grid().cell(0, "商品编号"), goods_row["商品编号"]);
    EXPECT_EQ(grid().cell(0, "单价"), platform::text::money_text(price));
    EXPECT_EQ(grid().cell(0, "折扣"), platform::text::money_text((rate - 1) * price));
    EXPECT_DOUBLE_EQ(number("select [单价] from [商品] where [商品编号]=" + db().literal(goods_row["商品编号"])),
                     price);
}

} // namespace
} // namespace goods_entry_test
