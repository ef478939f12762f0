// Parking and posting a sale on real databases: the four documents with
// their status words, lines, back-links, money rows and logs; the stock
// movements; resuming a held sale; refused and caller-owned postings.
#include "tests/till/posting/posting_fixture.h"

#include "common/documents/checkout.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"

namespace posting_test {
namespace {

using till::PostingResult;
using till::SaleScreen;

// Adds one reader per document of the four a sale writes, each looked up by the number
// PostingResult reports, so every check below starts from what the posting returned.
class PostingTest : public PostingFixture {
protected:
    Row order_of(const PostingResult& r) { return document("销售订货", "销售订货单编号", r.order_number); }
    Row delivery_of(const PostingResult& r) { return document("销售送货", "销售送货单编号", r.delivery_number); }
    Row stock_out_of(const PostingResult& r) { return document("商品出库", "出库单编号", r.stock_out_number); }
    Row checkout_of(const PostingResult& r) { return document("客户结帐", "客户结帐单编号", r.checkout_number); }

    // The line tables of the four documents, each with its key.
    std::vector<std::vector<Row>> lines_of(const PostingResult& r) {
        // The order is fixed (order, delivery, stock-out, checkout), and the tests index into it:
        // index 2, the stock-out lines, is left out of the price checks further down.
        return {lines("销售订货明细", "销售订货单编号", r.order_number),
                lines("销售送货明细", "销售送货单编号", r.delivery_number),
                lines("商品出库明细", "出库单编号", r.stock_out_number),
                lines("客户结帐明细", "客户结帐单编号", r.checkout_number)};
    }
};

TEST_F(PostingTest, ParkingANewSaleWritesTheOpenChainAndMovesNoStock) {
    // 0.5 off each of three bottles: the lines store 其他 = -1.5.
    SaleScreen screen = sale({water_line(3, 2.5, -0.5), crisps_line("B1", 1)});
    attach_member(screen);
    // The number the window shows before anything is stored; with no other reservation in between,
    // the parked checkout takes this same number.
    const std::string preview = screen.单据编号;
    // Every stock row is captured so that the later comparison can show that holding a sale moves
    // no quantity at all.
    const std::vector<Row> stock_before = rows("select * from shop_num_hp order by [ID]");

    // The window's date is a stale one (sale_date, a till left open for
    // days): the documents carry the time of parking.
    const common::DateTime before = common::now_local();
    // The two clock readings bracket the call, so the checks below can show that stamped_at was
    // taken during parking and not from the window's date.
    const PostingResult parked = till::park_sale(screen, db);
    const common::DateTime after = common::now_local();
    ASSERT_TRUE(parked.ok);
    EXPECT_TRUE(error_dialogs.empty());
    EXPECT_EQ(parked.checkout_number, preview); // nobody else took it
    EXPECT_EQ(parked.stamped_at.year, after.year);
    EXPECT_GE(common::seconds_between(before, parked.stamped_at), 0);
    EXPECT_GE(common::seconds_between(parked.stamped_at, after), 0);
    // The date columns are compared with the SQL text of the stamp, which is the form the database
    // stores.
    const std::string parked_on = common::sql_date_text(parked.stamped_at);

    const Row order = order_of(parked);
    EXPECT_EQ(order.at("状态"), "未确认");
    EXPECT_EQ(order.at("利润审核"), "未审核");
    EXPECT_EQ(order.at("客户编号"), db::walk_in_customer_number);
    EXPECT_EQ(order.at("订货日期"), parked_on);
    EXPECT_EQ(order.at("交货日期"), parked_on);
    EXPECT_EQ(order.at("营业员"), "刘洋");
    EXPECT_EQ(order.at("业务员"), "张伟");
    // Worked: water 3 × 2.5 = 7.5, less the 1.5 off, gives the line's 6 checked below; the crisps
    // line makes up the other 8 of the 14.
    EXPECT_NEAR(num(order.at("订货总额")), 14, 1e-9);
    // These are the back-links between the documents: the order names the delivery and the
    // stock-out, the delivery names the order, the stock-out names the delivery as its voucher,
    // and the checkout names the delivery. Each must equal a number the posting returned.
    EXPECT_EQ(order.at("销售送货单编号"), parked.delivery_number);
    EXPECT_EQ(order.at("送货状态"), "待处理");
    EXPECT_NEAR(num(order.at("送货总额")), 14, 1e-9);
    EXPECT_EQ(order.at("出库单编号"), parked.stock_out_number);
    EXPECT_EQ(order.at("出库状态"), "待出库");

    const Row delivery = delivery_of(parked);
    EXPECT_EQ(delivery.at("状态"), "待处理");
    EXPECT_EQ(delivery.at("审核状态"), "未审核");
    EXPECT_EQ(delivery.at("销售订货单编号"), parked.order_number);

    const Row stock_out = stock_out_of(parked);
    EXPECT_EQ(stock_out.at("状态"), "待出库");
    EXPECT_EQ(stock_out.at("分仓"), db::main_warehouse);
    EXPECT_EQ(stock_out.at("出库类型"), "销售出库");
    EXPECT_EQ(stock_out.at("出库对象"), db::walk_in_customer_number);
    EXPECT_EQ(stock_out.at("凭证单号"), parked.delivery_number);
    EXPECT_EQ(stock_out.at("凭证类型"), "销售送货单");

    const Row checkout = checkout_of(parked);
    EXPECT_EQ(checkout.at("状态"), "待结帐");
    EXPECT_EQ(checkout.at("结存状态"), "未结存");
    EXPECT_EQ(checkout.at("货单编号"), parked.delivery_number);
    EXPECT_EQ(checkout.at("货单状态"), "待处理"); // no lock while parked
    EXPECT_EQ(checkout.at("结帐类型"), "销售商品");
    EXPECT_EQ(checkout.at("结帐日期"), parked_on);
    // 结帐时间 holds more than a clock time, so only its first eight characters are compared with the
    // stamp.
    EXPECT_EQ(checkout.at("结帐时间").substr(0, 8), common::time_text(parked.stamped_at));
    EXPECT_EQ(checkout.at("操作员"), login);
    EXPECT_EQ(checkout.at("营业员"), "刘洋");
    EXPECT_EQ(checkout.at("结转状态"), "全部"); // parked before any payment: no money rows

    // All four line tables carry both lines in entry order, with water first and the crisps line
    // keeping its batch B1.
    for (const std::vector<Row>& table : lines_of(parked)) {
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[0].at("商品编号"), water);
        EXPECT_NEAR(num(table[0].at("数量")), 3, 1e-9);
        EXPECT_EQ(table[1].at("产品批号"), "B1");
    }
    for (const std::vector<Row>& table : {lines_of(parked)[0], lines_of(parked)[1], lines_of(parked)[3]}) {
        EXPECT_NEAR(num(table[0].at("其他")), -1.5, 1e-9);
        EXPECT_NEAR(num(table[0].at("金额")), 6, 1e-9);
        EXPECT_NEAR(num(table[0].at("单价")), 2.5, 1e-9);
    }

    // Parking leaves every stock row unchanged and writes no ledger row; stock moves only when a
    // sale is posted.
    EXPECT_EQ(rows("select * from shop_num_hp order by [ID]"), stock_before);
    EXPECT_EQ(count("jcb_shop_hp"), 0);

    // A parked sale with an attached member gets one hang entry, keyed by the checkout number and
    // carrying the member and the login.
    const std::vector<Row> hang = rows("select * from list_sk_hygd");
    ASSERT_EQ(hang.size(), 1u);
    EXPECT_EQ(hang[0].at("客户结帐单编号"), parked.checkout_number);
    EXPECT_EQ(hang[0].at("会员编号"), member_number);
    EXPECT_EQ(hang[0].at("分类码"), "HY01");
    EXPECT_EQ(hang[0].at("经办人"), login);

    const std::vector<Row> log = rows("select * from list_log order by [ID]");
    // Three log entries in writing order, for the order, the delivery and the checkout; the
    // stock-out gets none.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].at("业务项目"), "销售订货");
    EXPECT_EQ(log[0].at("业务内容"), "销售订货单编号：" + parked.order_number);
    EXPECT_EQ(log[1].at("业务项目"), "销售送货");
    EXPECT_EQ(log[2].at("业务项目"), "客户结帐");
    EXPECT_EQ(log[2].at("业务内容"), "客户结帐单编号：" + parked.checkout_number);
    EXPECT_EQ(log[2].at("业务对象"), db::walk_in_customer_number);

    // The park command starts a new sale with the next preview.
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 0);
    // Parking clears the resume flag, so the next sale on this screen is a new one.
    EXPECT_EQ(screen.editing_existing_sale, 0);
    EXPECT_FALSE(screen.单据编号.empty());
    EXPECT_NE(screen.单据编号, parked.checkout_number);
    // The discount column still carries the 折扣 title after the command.
    EXPECT_GE(screen.销售商品列表框1.column_index("折扣"), 0);
}

TEST_F(PostingTest, PostingMovesTheStockAndLocksTheDocuments) {
    Line water = water_line(2);
    // S500 stays on the line; the batch keeps its own S-BATCH, as the checks below show.
    water.spec_number = "S500";
    // A date as the grid shows it (unpadded), edited away from the batch's.
    water.made = "2026-9-28";
    water.expires = "2025-01-01";
    // The batch's own spec number and dates differ from the ones the line shows.
    run("update shop_num_hp set [有效期至]=" + db.literal("2026-06-30") + ",[生产日期]=" + db.literal("2026-09-27") +
        ",[规格编号]=" + db.literal("S-BATCH") + " where " + common::sql_eq(db, "商品编号", posting_test::water));
    // Crisps of batch B2 typed without a barcode: the stock row supplies it.
    SaleScreen screen = sale({water, crisps_line("B2", 2, "")});
    const std::string preview = screen.单据编号;
    // Another till stores a checkout meanwhile: the preview is taken.
    ASSERT_TRUE(common::reserve_document_number(db, "客户结帐").has_value());

    const PostingResult posted = pay_in_cash(screen, db);
    ASSERT_TRUE(posted.ok);
    EXPECT_TRUE(error_dialogs.empty());
    EXPECT_NE(posted.checkout_number, preview);
    EXPECT_EQ(screen.单据编号, posted.checkout_number); // the window shows what was stored
    EXPECT_GE(screen.销售商品列表框1.column_index("折扣"), 0);
    // After posting, the grid shows 折扣 and has no column titled 其他.
    EXPECT_EQ(screen.销售商品列表框1.column_index("其他"), -1);

    const Row order = order_of(posted);
    EXPECT_EQ(order.at("状态"), "已锁定");
    EXPECT_EQ(order.at("送货状态"), "已处理");
    EXPECT_EQ(order.at("出库状态"), "已出库");
    EXPECT_EQ(delivery_of(posted).at("状态"), "已锁定");
    EXPECT_EQ(stock_out_of(posted).at("状态"), "已出库");
    const Row checkout = checkout_of(posted);
    EXPECT_EQ(checkout.at("状态"), "已结帐");
    EXPECT_EQ(checkout.at("货单状态"), "已锁定");
    EXPECT_EQ(checkout.at("结帐方式"), "现金");
    EXPECT_EQ(checkout.at("备注"), "谢谢");
    // The amount due and the amount received are both 21, meaning the cash payment covered the
    // whole sale.
    EXPECT_NEAR(num(checkout.at("应收帐款")), 21, 1e-9);
    EXPECT_NEAR(num(checkout.at("实收帐款")), 21, 1e-9);
    EXPECT_EQ(checkout.at("结转状态"), "部分"); // the till never carries a money row over

    // A plain sale writes one receivable row and one cash receipt, and leaves both refund tables
    // empty.
    const std::vector<Row> receivable = lines("客户结帐_skxm", "客户结帐单编号", posted.checkout_number);
    ASSERT_EQ(receivable.size(), 1u);
    EXPECT_EQ(receivable[0].at("应收款项"), "销售货款");
    EXPECT_NEAR(num(receivable[0].at("应收金额")), 21, 1e-9);
    const std::vector<Row> receipts = lines("客户结帐_sk", "客户结帐单编号", posted.checkout_number);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].at("收付方式"), "现金");
    EXPECT_TRUE(lines("客户结帐_tkxm", "客户结帐单编号", posted.checkout_number).empty());
    EXPECT_TRUE(lines("客户结帐_tk", "客户结帐单编号", posted.checkout_number).empty());

    // The crisps line was typed with an empty barcode, and its stock-out line carries
    // crisps_barcode taken from the B2 stock row.
    const std::vector<Row> stock_lines = lines("商品出库明细", "出库单编号", posted.stock_out_number);
    ASSERT_EQ(stock_lines.size(), 2u);
    EXPECT_EQ(stock_lines[1].at("条形码"), crisps_barcode);

    // Water: one row, 20 - 2; the batch keeps its own spec number and
    // dates, the stock-out's line keeps the line's, in the stored form.
    const std::vector<Row> water_stock = stock_rows(posting_test::water);
    ASSERT_EQ(water_stock.size(), 1u);
    EXPECT_NEAR(num(water_stock[0].at("数量")), 18, 1e-9);
    EXPECT_EQ(water_stock[0].at("规格编号"), "S-BATCH");
    EXPECT_EQ(water_stock[0].at("生产日期"), "2026-09-27");
    EXPECT_EQ(water_stock[0].at("有效期至"), "2026-06-30");
    // The unpadded 2026-9-28 typed in the grid is stored as 2026-09-28.
    EXPECT_EQ(stock_lines[0].at("生产日期"), "2026-09-28");
    EXPECT_EQ(stock_lines[0].at("有效期至"), "2025-01-01");
    // Crisps: only batch B2 moves; B1 keeps its 5 and no spec number.
    const std::vector<Row> crisps_stock = stock_rows(crisps);
    ASSERT_EQ(crisps_stock.size(), 2u);
    // Worked: B2 held 3 and selling 2 leaves 1, while B1 keeps its 5.
    EXPECT_NEAR(num(crisps_stock[0].at("数量")), 5, 1e-9);
    EXPECT_NEAR(num(crisps_stock[1].at("数量")), 1, 1e-9);
    EXPECT_EQ(crisps_stock[1].at("规格编号"), "");

    // There is one ledger row per line. Each is an outflow of 2 with no inflow, filed under the
    // stock-out number and the stamp's date. 结存数量 is the batch balance after that move: 18 for
    // water, 1 for crisps B2.
    const std::vector<Row> ledger = rows("select * from jcb_shop_hp order by [ID]");
    ASSERT_EQ(ledger.size(), 2u);
    for (const Row& entry : ledger) {
        EXPECT_EQ(entry.at("流水号"), posted.stock_out_number);
        EXPECT_EQ(entry.at("流水类型"), "出库");
        EXPECT_EQ(entry.at("摘要"), std::string("销售出库") + db::walk_in_customer_number);
        EXPECT_EQ(entry.at("流水日期"), common::sql_date_text(posted.stamped_at));
        EXPECT_NEAR(num(entry.at("入库数量")), 0, 1e-9);
        EXPECT_NEAR(num(entry.at("出库数量")), 2, 1e-9);
    }
    EXPECT_NEAR(num(ledger[0].at("结存数量")), 18, 1e-9);
    EXPECT_EQ(ledger[1].at("条形码"), crisps_barcode);
    EXPECT_EQ(ledger[1].at("产品批号"), "B2");
    EXPECT_NEAR(num(ledger[1].at("结存数量")), 1, 1e-9);
}

TEST_F(PostingTest, AResumedSaleKeepsItsNumbersAndAdvancesNoSerial) {
    // The cashier's role numbers deliveries in a group of its own.
    insert("setup_biaodan_z_js", {{"角色策略", db::cashier_role}, {"业务名称", "销售送货"}, {"分组号", "G1"}});
    insert("setup_biaodan_z", {{"业务名称", "销售送货"}, {"分组号", "G1"}, {"流水", "5"}});

    SaleScreen first = sale({water_line(1)});
    attach_member(first);
    const PostingResult parked = till::park_current_sale(first, db);
    ASSERT_TRUE(parked.ok);
    // rfind at position 0 is a prefix test; the streamed number shows up on failure.
    EXPECT_EQ(parked.delivery_number.rfind("G1.", 0), 0u) << parked.delivery_number;
    const std::string group_serial = delivery_of(parked).at("分组流水号");
    EXPECT_EQ(group_serial, common::read_group_serial(db, "销售送货", "G1"));
    // Every serial is recorded after the single draw made by the first park; neither resumed round
    // may move any of them.
    const std::string serials_after_first_park = serials();

    // Resumed, changed, parked again; then resumed and posted.
    for (const common::PostingMode mode : {common::save_mode, common::post_mode}) {
        SCOPED_TRACE(mode == common::post_mode ? "post" : "save");
        SaleScreen again = sale({water_line(2), crisps_line("B1", 1)});
        attach_member(again);
        resume(again, parked.checkout_number);
        PostingResult stored;
        // In the save round, the one-argument pay_in_cash runs before parking; in both rounds the
        // checks below then find exactly one receivable and one receipt row.
        if (mode == common::save_mode) {
            pay_in_cash(again);
            stored = till::park_current_sale(again, db);
        } else {
            stored = pay_in_cash(again, db);
        }
        ASSERT_TRUE(stored.ok);
        EXPECT_TRUE(error_dialogs.empty());
        EXPECT_EQ(stored.order_number, parked.order_number);
        EXPECT_EQ(stored.delivery_number, parked.delivery_number);
        EXPECT_EQ(stored.stock_out_number, parked.stock_out_number);
        EXPECT_EQ(stored.checkout_number, parked.checkout_number);
        EXPECT_EQ(serials(), serials_after_first_park);
        EXPECT_EQ(delivery_of(stored).at("分组流水号"), group_serial);

        // Rewriting replaces rows rather than adding new ones: each header table still holds one
        // row, and each line table holds two.
        for (const char* table : {"销售订货", "销售送货", "商品出库", "客户结帐"}) EXPECT_EQ(count(table), 1) << table;
        for (const std::vector<Row>& table : lines_of(stored)) {
            ASSERT_EQ(table.size(), 2u);
            EXPECT_NEAR(num(table[0].at("数量")), 2, 1e-9);
        }
        EXPECT_EQ(lines("客户结帐_skxm", "客户结帐单编号", stored.checkout_number).size(), 1u);
        EXPECT_EQ(lines("客户结帐_sk", "客户结帐单编号", stored.checkout_number).size(), 1u);

        // The last three log entries are the modification actions, in the order order, delivery,
        // checkout.
        const std::vector<Row> log = rows("select * from list_log order by [ID]");
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[log.size() - 3].at("业务项目"), "修改销售订货");
        EXPECT_EQ(log[log.size() - 2].at("业务项目"), "修改销售送货");
        EXPECT_EQ(log[log.size() - 1].at("业务项目"), "修改客户结帐");
    }

    // Stock moved once, by the posted lines; the hang entry is gone.
    EXPECT_NEAR(stock_total(water), 18, 1e-9);
    EXPECT_NEAR(stock_total(crisps), 7, 1e-9);
    EXPECT_EQ(count("jcb_shop_hp"), 2);
    EXPECT_EQ(count("list_sk_hygd"), 0);
    EXPECT_EQ(checkout_of(parked).at("状态"), "已结帐");
    EXPECT_EQ(order_of(parked).at("状态"), "已锁定");
}

TEST_F(PostingTest, ParkingAResumedSaleRewritesItsHangEntry) {
    SaleScreen first = sale({water_line(1)});
    attach_member(first);
    const PostingResult parked = till::park_current_sale(first, db);
    ASSERT_TRUE(parked.ok);
    // The hang entry is aged and its member name changed, so the second park can be seen to
    // rewrite it rather than keep it.
    run("update list_sk_hygd set [挂单日期]='2020-01-01', [会员名称]='旧名'");

    SaleScreen again = sale({water_line(1)});
    attach_member(again);
    resume(again, parked.checkout_number);
    ASSERT_TRUE(till::park_current_sale(again, db).ok);
    const std::vector<Row> hang = rows("select * from list_sk_hygd");
    ASSERT_EQ(hang.size(), 1u);
    EXPECT_EQ(hang[0].at("会员名称"), "王芳");
    EXPECT_NE(hang[0].at("挂单日期"), "2020-01-01");

    // Posted without the member: the entry goes with the sale it named.
    SaleScreen without_member = sale({water_line(1)});
    // This sale is resumed with no member attached and then paid; the hang entry is still removed.
    resume(without_member, parked.checkout_number);
    ASSERT_TRUE(pay_in_cash(without_member, db).ok);
    EXPECT_EQ(count("list_sk_hygd"), 0);
}

TEST_F(PostingTest, TypedTextsAreStoredAsTyped) {
    // The text holds a quote, a backslash, a statement separator and a comment marker. Every
    // column must read back exactly as typed, and the order table must still hold its row.
    const std::string awkward = "O'Neil\\'); delete from [销售订货]; --";
    Line line = water_line(1);
    line.name = awkward;
    SaleScreen screen = sale({line});
    screen.客户名称 = awkward;
    screen.营业员 = awkward;
    screen.payment.sale_remark = awkward;
    const PostingResult posted = pay_in_cash(screen, db);
    ASSERT_TRUE(posted.ok);
    EXPECT_EQ(order_of(posted).at("客户名称"), awkward);
    EXPECT_EQ(delivery_of(posted).at("营业员"), awkward);
    EXPECT_EQ(checkout_of(posted).at("备注"), awkward);
    for (const std::vector<Row>& table : lines_of(posted)) EXPECT_EQ(table.at(0).at("商品名称"), awkward);
}

TEST_F(PostingTest, TheClerkIsTheClerkBoxElseTheCashier) {
    struct Case {
        std::string clerk_box;
        std::string stored;
    };
    // An empty clerk box falls back to the cashier's login on all three documents.
    for (const Case& c : {Case{"刘洋", "刘洋"}, Case{"", db::cashier_login}}) {
        SCOPED_TRACE(c.clerk_box);
        SaleScreen screen = sale({water_line(1)});
        screen.营业员 = c.clerk_box;
        const PostingResult parked = till::park_current_sale(screen, db);
        ASSERT_TRUE(parked.ok);
        EXPECT_EQ(order_of(parked).at("营业员"), c.stored);
        EXPECT_EQ(delivery_of(parked).at("营业员"), c.stored);
        EXPECT_EQ(checkout_of(parked).at("营业员"), c.stored);
    }

    // A checkout saved with the clerk flag off, or with an empty clerk, leaves
    // the column alone.
    SaleScreen screen = sale({water_line(1)});
    // save_customer_checkout is called directly here rather than through a till command, so the
    // test sets the 其他 title on the discount column itself.
    screen.销售商品列表框1.set_column_title(screen.销售商品列表框1.column_index("折扣"), "其他");
    const common::CheckoutGrids grids{screen.销售商品列表框1, screen.应收框, screen.实收框, screen.应付框,
                                      screen.实付框};
    struct FlagCase {
        std::string clerk;
        bool flag;
    };
    // Both cases must leave 营业员 empty: a clerk given with the flag off, and the flag on with an
    // empty clerk.
    for (const FlagCase& c : {FlagCase{"刘洋", false}, FlagCase{"", true}}) {
        common::CustomerCheckoutRecord checkout;
        // As the till does, the number is reserved before the transaction. Begin, save and commit
        // then stand for a transaction owned by the caller.
        const common::ReservedNumbers reserved = common::reserve_numbers_apart(db, {"客户结帐"}, {});
        ASSERT_TRUE(reserved.ok);
        checkout.客户结帐单编号 = reserved.numbers.at("客户结帐");
        checkout.结帐类型 = "销售退货";
        checkout.状态 = "待结帐";
        checkout.营业员 = c.clerk;
        ASSERT_TRUE(db.begin());
        ASSERT_TRUE(common::save_customer_checkout(db, checkout, grids, common::save_mode, false, c.flag));
        ASSERT_TRUE(db.commit());
        EXPECT_EQ(document("客户结帐", "客户结帐单编号", checkout.客户结帐单编号).at("营业员"), "");
    }
}

TEST_F(PostingTest, OneConcreteStockRowMovesPerLine) {
    // Biscuits have two rows of one key (4 and 6); two lines of them, more
    // than the first row holds, in a shop that sells below zero stock.
    set_negative_stock("1");
    SaleScreen screen = sale({biscuits_line(3), biscuits_line(2), crisps_line("B1", 4)});
    const PostingResult posted = pay_in_cash(screen, db);
    ASSERT_TRUE(posted.ok);

    // Worked: 4 + 6 = 10, less 3 + 2, leaves 5. The row holding 6 is untouched, so the first row
    // goes from 4 to 1 and then to -1.
    EXPECT_NEAR(stock_total(biscuits), 5, 1e-9);
    const std::vector<Row> biscuit_rows = stock_rows(biscuits);
    ASSERT_EQ(biscuit_rows.size(), 2u);
    EXPECT_NEAR(num(biscuit_rows[1].at("数量")), 6, 1e-9); // the key's first row took both lines
    const std::vector<Row> ledger =
        rows("select * from jcb_shop_hp where " + common::sql_eq(db, "商品编号", biscuits) + " order by [ID]");
    ASSERT_EQ(ledger.size(), 2u);
    // Each ledger row records the first row's balance after its own line: 1 after the 3, then -1
    // after the 2.
    EXPECT_NEAR(num(ledger[0].at("结存数量")), 1, 1e-9);
    EXPECT_NEAR(num(ledger[1].at("结存数量")), num(biscuit_rows[0].at("数量")), 1e-9);

    const std::vector<Row> crisps_stock = stock_rows(crisps);
    // Crisps B1 goes from 5 to 1 after the line of 4, and B2 keeps 3.
    EXPECT_NEAR(num(crisps_stock[0].at("数量")), 1, 1e-9);
    EXPECT_NEAR(num(crisps_stock[1].at("数量")), 3, 1e-9);
}

TEST_F(PostingTest, FractionalQuantitiesLeaveTheExactBalance) {
    // 0.1 three times from 20: a balance worked out from rounded figures
    // would drift; the stored one is 19.7 to the last decimal.
    for (int sale_number = 0; sale_number < 3; ++sale_number) {
        SaleScreen screen = sale({water_line(0.1)});
        ASSERT_TRUE(pay_in_cash(screen, db).ok);
    }
    // After three sales of 0.1, the four thousandths are added by hand. The last sale must then
    // leave exactly 18.704, not a figure rounded from it.
    run("update shop_num_hp set [数量]=[数量]+0.004 where [商品编号]='A'");  // 19.704 on hand
    SaleScreen screen = sale({water_line(1)});
    ASSERT_TRUE(pay_in_cash(screen, db).ok);
    EXPECT_NEAR(stock_total(water), 18.704, 1e-9);
}

TEST_F(PostingTest, AnIncompleteSaleIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        bool with_line;
        bool with_number;
        const char* message;
    };
    // A sale whose number could not be read when it began (the database was
    // out of reach) has it read again at every attempt; while that fails
    // too, the cashier is told why, and nothing is written.
    for (const Case& c : {Case{"no lines", false, true, "数据不完整！"},
                          Case{"no checkout number", true, false, till::database_unreachable_message}}) {
        // First case: a sale without lines is refused as incomplete. Second case: a sale without a
        // number is refused while the numbering table cannot be read.
        SCOPED_TRACE(c.name);
        SaleScreen screen = sale({});
        if (c.with_line) add_line(screen, water_line(1));
        if (!c.with_number) screen.单据编号.clear();
        const std::string before = snapshot();
        // The prompts are cleared so that only the two refusals, park and then pay, are counted.
        prompts.clear();
        // The numbering cannot be read meanwhile.
        if (!c.with_number) run("alter table [setup_biaodan] rename to [setup_biaodan_away]");

        EXPECT_FALSE(till::park_current_sale(screen, db).ok);
        EXPECT_FALSE(pay_in_cash(screen, db).ok);
        const auto shown = prompts.messages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(shown[0].icon, platform::ui::MessageIcon::Error);
        // A refused command leaves no transaction open behind it.
        EXPECT_FALSE(db.in_transaction());

        // The park command keeps typed lines on screen; an empty sale starts afresh.
        screen.单据编号 = c.with_number ? "preview" : "";
        // The park command gets a number once more. With the numbering still unreadable it fails
        // again, and with no lines it is refused.
        EXPECT_FALSE(till::park_sale(screen, db).ok);
        // The numbering table is put back before the snapshot is compared, so the comparison sees
        // the schema as it was.
        if (!c.with_number) run("alter table [setup_biaodan_away] rename to [setup_biaodan]");
        EXPECT_EQ(snapshot(), before);
        if (c.with_line) {
            EXPECT_EQ(screen.销售商品列表框1.row_count(), 1);
            EXPECT_EQ(screen.单据编号, "");
            // Once the database answers again the same sale goes through.
            const PostingResult posted = pay_in_cash(screen, db);
            ASSERT_TRUE(posted.ok);
            EXPECT_EQ(checkout_of(posted).at("状态"), "已结帐");
        } else {
            EXPECT_FALSE(screen.单据编号.empty());
        }
    }
}

TEST_F(PostingTest, InsideTheCallersTransactionNothingIsCommittedHere) {
    const std::string before = snapshot();
    for (const bool commit : {false, true}) {
        // Both passes start from the same snapshot. The rollback pass must restore it exactly, so
        // the commit pass also starts from 20 water and ends at 18.
        SCOPED_TRACE(commit);
        SaleScreen screen = sale({water_line(2)});
        ASSERT_TRUE(db.begin());
        const PostingResult posted = pay_in_cash(screen, db);
        ASSERT_TRUE(posted.ok);
        // The posting must not end a transaction it did not begin.
        ASSERT_TRUE(db.in_transaction());
        if (!commit) {
            ASSERT_TRUE(db.rollback());
            EXPECT_EQ(snapshot(), before); // serials given back, stock untouched
        } else {
            ASSERT_TRUE(db.commit());
            EXPECT_EQ(checkout_of(posted).at("状态"), "已结帐");
            EXPECT_NEAR(stock_total(water), 18, 1e-9);
        }
    }
}

TEST_F(PostingTest, AResumedSaleWhoseDocumentsWereDeletedElsewhereIsRefusedAndRolledBack) {
    struct GoneCase {
        const char* form;
        const char* key;
    };
    for (const GoneCase& c : {GoneCase{"销售送货", "销售送货单编号"}, GoneCase{"销售订货", "销售订货单编号"},
                              GoneCase{"商品出库", "出库单编号"}}) {
        SCOPED_TRACE(c.form);
        SaleScreen held = sale({water_line(2)});
        const PostingResult parked = till::park_current_sale(held, db);
        ASSERT_TRUE(parked.ok);
        // This picks the returned number of the document deleted in the current case.
        const std::string number = std::string(c.form) == "销售送货"   ? parked.delivery_number
                                   : std::string(c.form) == "销售订货" ? parked.order_number
                                                                       : parked.stock_out_number;
        // Only the header row is deleted, in the table that header_table_of_form names for the
        // form.
        run("delete from [" + common::header_table_of_form(db, c.form) + "] where [" + c.key +
            "]=" + db.literal(number));
        const std::vector<Row> stock_before = rows("select * from shop_num_hp order by [ID]");

        SaleScreen screen = sale({water_line(2)});
        resume(screen, parked.checkout_number);
        prompts.clear();
        EXPECT_FALSE(pay_in_cash(screen, db).ok);
        const auto shown = prompts.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, till::held_sale_gone_message);
        // The checkout stays held and the stock rows are unchanged, so any part of the rewrite
        // already done was rolled back.
        EXPECT_EQ(checkout_of(parked).at("状态"), "待结帐");
        EXPECT_EQ(rows("select * from shop_num_hp order by [ID]"), stock_before);
    }
}

} // namespace
} // namespace posting_test
