// The quotation's save and confirmation on a real database: the header and
// lines, the customer's latest prices in cost_sale (one row per customer,
// goods, spec, barcode and batch; the last line of a key wins), the
// question, the refusals, a failed write at any step, and two clerks
// confirming prices of one customer at once.
#include "common/documents/posting_mode.h"
#include "tests/saleslib/clerk_answers.h"
#include "tests/saleslib/posting_fixture.h"
#include "tests/support/at_once.h"
#include "tests/support/write_faults.h"

#include "common/data_access.h"
#include "common/item_price.h"
#include "saleslib/documents/quotation_posting.h"

#include <functional>
#include <optional>

namespace quotation_test {
namespace {

using common::post_mode;
using common::save_mode;
using saleslib::posting_posted;
using saleslib::posting_refused;
using saleslib::posting_saved;
using testsupport::num;
using testsupport::Row;
namespace shop = testsupport::shop;

// One line of the grid that quotation_grid builds. Fields are given in order: goods, price, spec,
// barcode, batch, kg_price. The defaults give no spec, batch or kg price and the goods' own
// barcode, so each case lists only the fields it varies.
struct Quoted {
    const testsupport::Goods* goods;
    std::string price;
    std::string spec = "";
    std::string barcode = "-";  // "-": the goods' own
    std::string batch = "";
    std::string kg_price = "";
};

class QuotationPostingTest : public library_posting_test::LibraryPostingFixture {
protected:
    // All thirteen columns are added by title before any row, in the order shown. 生产日期, 有效期至, 备注,
    // 规格编号 and * are never set here. The unit is always 个.
    static platform::ui::ListModel quotation_grid(const std::vector<Quoted>& lines) {
        platform::ui::ListModel model;
        for (const char* title : {"*", "商品编号", "商品名称", "条形码", "单位", "包装规格", "产品批号", "生产日期",
                                  "有效期至", "单价", "单价/kg", "备注", "规格编号"})
            model.add_column({title});
        for (const Quoted& line : lines) {
            const int row = model.add_row();
            model.set_cell(row, "商品编号", line.goods->item);
            model.set_cell(row, "商品名称", line.goods->name);
            // Any value other than "-", the empty string included, is stored as written. This is
            // how a line is keyed under a second barcode such as "6901-12".
            model.set_cell(row, "条形码", line.barcode == "-" ? line.goods->barcode : line.barcode);
            model.set_cell(row, "单位", "个");
            model.set_cell(row, "包装规格", line.spec);
            model.set_cell(row, "产品批号", line.batch);
            model.set_cell(row, "单价", line.price);
            model.set_cell(row, "单价/kg", line.kg_price);
        }
        return model;
    }

    // The preview number is replaced when the quotation is saved or posted. The 报价日期 is what
    // reaches cost_sale's 更新日期, which is checked later against "2024-05-20".
    saleslib::QuotationInput quotation_input() {
        saleslib::QuotationInput input;
        input.销售报价单编号 = "preview-BJ";
        input.状态 = "未确认";
        input.客户编号 = "K001";
        input.客户名称 = "华联超市";
        input.电话 = "0571-1234";
        input.联系人 = "李明";
        input.传真 = "0571-9999";
        input.业务员 = "张伟";
        input.报价日期 = {2024, 5, 20};
        return input;
    }

    // Ordering by goods, barcode, then ID gives the tests a stable order, so they can compare the
    // rows with their expected lists index by index.
    std::vector<Row> latest_prices() { return rows("select * from cost_sale order by [商品编号],[条形码],[ID]"); }
};

// K001 has a stored price for the water under its own barcode, and K002 has one for the same
// goods. Posting the five lines below must leave four K001 rows, with one of them updated in
// place. K002's row must stay as it was.
TEST_F(QuotationPostingTest, ConfirmedPricesBecomeTheCustomersLatestPricesOneRowPerKey) {
    // The customer's stored price of the water, and another customer's.
    insert("cost_sale", {{"客户编号", "K001"},
                         {"商品编号", shop::water.item},
                         {"商品名称", shop::water.name},
                         {"条形码", shop::water.barcode},
                         {"单价", "2"},
                         {"更新日期", "2024-01-02"}});
    // This row belongs to another customer and has the same goods and barcode, so it shows that
    // the update reaches only the confirming customer's rows.
    insert("cost_sale", {{"客户编号", "K002"},
                         {"商品编号", shop::water.item},
                         {"条形码", shop::water.barcode},
                         {"单价", "1.5"},
                         {"更新日期", "2024-01-02"}});
    // The five lines make four keys. All five go to list_baojia_grd unchanged, but cost_sale gets
    // one row per key.
    const platform::ui::ListModel lines = quotation_grid({
        {&shop::water, "2.8", "", "-", "", "0.28"},  // the stored key: updated
        {&shop::water, "30", "", "6901-12"},         // another barcode: a row of its own
        {&shop::crisps, "8"},                        // new
        {&shop::crisps, "7.5"},                      // the same key again: the last line wins
        {&shop::biscuits, "", "", "-", "P1"},        // an empty price is stored as 0
    });
    saleslib::QuotationInput input = quotation_input();
    // This queues the answer to the question about updating the customer's latest prices. Here the
    // question is asked during the posting, and a Cancel leaves cost_sale unwritten, as the next
    // test shows.
    prompts.answer_ok();
    ASSERT_EQ(saleslib::save_quotation(db, input, lines, post_mode), posting_posted);
    EXPECT_EQ(prompts.shown().front().text, "是否更新该客户最新报价资料？");
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"已确认的报价记录已保存！", "客户最新报价已更新完毕！"}));
    // The input is written back by save_quotation: the real number replaces the preview one, so
    // the header and log can be found by it.
    EXPECT_NE(input.销售报价单编号, "preview-BJ");
    EXPECT_EQ(input.状态, "已确认");
    EXPECT_TRUE(input.prices_updated);

    const Row header = document("list_baojia", "销售报价单编号", input.销售报价单编号);
    EXPECT_EQ(header.at("状态"), "已确认");
    EXPECT_EQ(header.at("传真"), "0571-9999");
    // 操作员 is not part of the input; it comes from the logged-in cashier.
    EXPECT_EQ(header.at("操作员"), db::cashier_login);
    EXPECT_EQ(rows_where("list_baojia_grd", "销售报价单编号", input.销售报价单编号).size(), 5u);
    const Row log = document("list_log", "业务内容", "销售报价单编号：" + input.销售报价单编号);
    EXPECT_EQ(log.at("业务对象"), "K001");
    EXPECT_EQ(log.at("业务项目"), "销售报价");

    struct Expected {
        std::string item, barcode, batch;
        double price;
    };
    // The rows are listed in the order latest_prices returns them. Water under its own barcode
    // goes from 2 to 2.8 in the existing row. Crisps gets 7.5, not 8, because the later of its two
    // lines wins. Biscuits, with batch P1 and an empty price, becomes 0.
    const std::vector<Expected> expected = {
        {shop::water.item, shop::water.barcode, "", 2.8},
        {shop::water.item, "6901-12", "", 30},
        {shop::crisps.item, shop::crisps.barcode, "", 7.5},
        {shop::biscuits.item, shop::biscuits.barcode, "P1", 0},
    };
    std::vector<Row> mine;
    for (const Row& row : latest_prices())
        if (row.at("客户编号") == "K001") mine.push_back(row);
    // There are four K001 rows: the updated water row plus three inserts. A second row for the
    // stored water key or for crisps would make this five or six.
    ASSERT_EQ(mine.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].item + " " + expected[i].barcode);
        EXPECT_EQ(mine[i].at("商品编号"), expected[i].item);
        EXPECT_EQ(mine[i].at("条形码"), expected[i].barcode);
        EXPECT_EQ(mine[i].at("产品批号"), expected[i].batch);
        EXPECT_DOUBLE_EQ(num(mine[i].at("单价")), expected[i].price);
        EXPECT_EQ(mine[i].at("客户名称"), "华联超市");
        EXPECT_EQ(mine[i].at("业务员"), "张伟");
        // Only the first ten characters are compared. The date must be the quotation's 2024-05-20,
        // not the 2024-01-02 stored before.
        EXPECT_EQ(mine[i].at("更新日期").substr(0, 10), "2024-05-20");
    }
    // Only the first grid line carried a kg price, and it lands on the updated water row.
    EXPECT_DOUBLE_EQ(num(mine[0].at("单价/kg")), 0.28);
    // The other customer's price is untouched.
    EXPECT_DOUBLE_EQ(num(one("select [单价] from cost_sale where [客户编号]='K002'").at("单价")), 1.5);
    // The price lookup of the sales documents now proposes the quoted price.
    common::UnitPriceQuery query;
    // With customer K001 and an empty package spec, the lookup reads the crisps row just written
    // and returns 7.5.
    query.customer_number = "K001";
    query.package_spec = "";
    EXPECT_DOUBLE_EQ(common::lookup_unit_price(db, shop::crisps.item, query), 7.5);
}

// Each case saves a draft and then confirms it. The number and 分组流水号 must survive the
// confirmation, the draft's single line must be replaced rather than duplicated, and cost_sale
// must be written only as the case says.
TEST_F(QuotationPostingTest, ADraftKeepsItsNumberAndIsConfirmedOnceWithOrWithoutThePrices) {
    struct Case {
        const char* name;
        bool closed;    // 关闭流程询问窗口 "Y": no question
        bool answer;    // the question's answer when asked
        bool updated;   // cost_sale written
    };
    // In the third case no question is asked, yet cost_sale is written as if OK had been answered.
    const Case cases[] = {{"asked, OK", false, true, true},
                          {"asked, Cancel", false, false, false},
                          {"questions closed", true, false, true}};
    // This sets up numbering for group A of 销售报价. Because input.组码 is "A", the draft gets a 分组流水号.
    insert("setup_biaodan_z", {{"业务名称", "销售报价"}, {"分组号", "A"}, {"流水", "3"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // cost_sale is emptied so each case's count starts from zero.
        run("delete from cost_sale");
        setting("关闭流程询问窗口", c.closed ? "Y" : "N");
        prompts.clear();
        const platform::ui::ListModel lines = quotation_grid({{&shop::water, "2.8"}});
        saleslib::QuotationInput input = quotation_input();
        input.组码 = "A";
        input.状态 = "已确认";  // the box cannot make a draft confirmed
        // save_mode turns the state back to 未确认 despite the 已确认 set above. It writes no cost_sale
        // row.
        ASSERT_EQ(saleslib::save_quotation(db, input, lines, save_mode), posting_saved);
        EXPECT_EQ(input.状态, "未确认");
        const std::string number = input.销售报价单编号;
        const Row draft = document("list_baojia", "销售报价单编号", number);
        EXPECT_EQ(draft.at("状态"), "未确认");
        const std::string serial = draft.at("分组流水号");
        EXPECT_FALSE(serial.empty());
        EXPECT_TRUE(latest_prices().empty());

        // Answers are queued only when the question will be asked. A pending count of zero
        // afterwards shows that every queued answer was taken, and that none was left unused in
        // the closed case.
        if (!c.closed) c.answer ? prompts.answer_ok() : prompts.answer_cancel();
        input.联系人 = "王强";
        // The input still carries the draft's number, so confirming rewrites that quotation
        // instead of creating another one.
        ASSERT_EQ(saleslib::save_quotation(db, input, lines, post_mode), posting_posted);
        EXPECT_EQ(input.销售报价单编号, number);
        EXPECT_EQ(prompts.pending(), 0u);
        const Row confirmed = document("list_baojia", "销售报价单编号", number);
        EXPECT_EQ(confirmed.at("状态"), "已确认");
        EXPECT_EQ(confirmed.at("联系人"), "王强");
        EXPECT_EQ(confirmed.at("分组流水号"), serial);
        // There is one line, not two: the draft's lines were replaced.
        EXPECT_EQ(rows_where("list_baojia_grd", "销售报价单编号", number).size(), 1u);
        // The log entry found for this number is 修改销售报价, not the 销售报价 of a first posting.
        EXPECT_EQ(document("list_log", "业务内容", "销售报价单编号：" + number).at("业务项目"), "修改销售报价");
        EXPECT_EQ(latest_prices().size(), c.updated ? 1u : 0u);

        // Confirmed is confirmed: neither saved nor confirmed again.
        for (const common::PostingMode mode : {save_mode, post_mode}) {
            prompts.clear();
            saleslib::QuotationInput again = input;
            again.状态 = "未确认";
            EXPECT_EQ(saleslib::save_quotation(db, again, lines, mode), posting_refused);
            EXPECT_EQ(shown_messages(), std::vector<std::string>{saleslib::quotation_posted_message});
        }
    }
}

// Every case is refused before any write. Neither list_baojia nor cost_sale gains a row, and
// exactly one message is shown.
TEST_F(QuotationPostingTest, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::vector<Quoted> lines;
        std::function<void(saleslib::QuotationInput&)> change;
        std::string message;
    };
    // "2,5" fails because a comma is not read as a decimal point. The kg price "1" followed by
    // sixteen zeros has a 17-digit integer part, beyond the 15 allowed. Row numbers in the
    // messages count from 1.
    const Case cases[] = {
        {"no lines", {}, {}, "数据不完整，请重新核对！"},
        {"no customer", {{&shop::water, "2"}}, [](auto& in) { in.客户编号.clear(); }, "数据不完整，请重新核对！"},
        {"a price that is no number", {{&shop::water, "2,5"}}, {}, "第1行的单价不是数字，请重新核对！"},
        {"a price of text", {{&shop::water, "abc"}}, {}, "第1行的单价不是数字，请重新核对！"},
        {"a negative price", {{&shop::water, "-2"}}, {}, "第1行的单价不能小于零，请重新核对！"},
        {"a kg price beyond its column",
         {{&shop::water, "2", "", "-", "", "1" + std::string(16, '0')}},
         {},
         "第1行的“单价/kg”的数值超出范围（整数部分最多15位），请修改！"},
        {"a line without goods", {{&shop::water, "2"}}, {}, "第1行没有商品，请重新核对！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        platform::ui::ListModel lines = quotation_grid(c.lines);
        // quotation_grid always fills 商品编号, so this case blanks it afterwards; the case is chosen
        // by its name.
        if (std::string(c.name) == "a line without goods") lines.set_cell(0, "商品编号", "");
        saleslib::QuotationInput input = quotation_input();
        // An empty std::function means the case keeps the standard header.
        if (c.change) c.change(input);
        EXPECT_EQ(saleslib::save_quotation(db, input, lines, post_mode), posting_refused);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(count("list_baojia"), 0);
        EXPECT_EQ(count("cost_sale"), 0);
    }
}

// Each pass makes the nth write fail and checks that all four tables are exactly as before. n
// grows until a pass goes through, which counts how many writes the confirmation makes.
TEST_F(QuotationPostingTest, AFailedWriteAtAnyStepLeavesNothing) {
    const std::vector<std::string> tables = {"list_baojia", "list_baojia_grd", "cost_sale", "list_log"};
    // The existing water row means the confirmation has to update a cost_sale row as well as
    // insert one.
    insert("cost_sale",
           {{"客户编号", "K001"}, {"商品编号", shop::water.item}, {"条形码", shop::water.barcode}, {"单价", "2"}});
    // Every column=value of every row of the four tables is joined in ID order. Any added, removed
    // or changed row changes the text.
    const auto snapshot = [&] {
        std::string text;
        for (const std::string& table : tables)
            for (const Row& row : rows("select * from [" + table + "] order by [ID]"))
                for (const auto& [column, value] : row) text += column + "=" + value + ";";
        return text;
    };
    const platform::ui::ListModel lines = quotation_grid({{&shop::water, "2.8"}, {&shop::crisps, "8"}});
    saleslib::QuotationInput draft = quotation_input();
    // The draft is saved before faults are installed, so every pass confirms the same stored
    // draft.
    ASSERT_EQ(saleslib::save_quotation(db, draft, lines, save_mode), posting_saved);
    // With no question asked, each pass needs no queued answer and always reaches the cost_sale
    // writes.
    close_questions();
    ASSERT_TRUE(testsupport::install_write_faults(db, tables)) << db.last_error();
    int failures = 0;
    for (int n = 1;; ++n) {
        // This bounds the loop: if write 39 still fails, the test stops instead of looping on.
        ASSERT_LT(n, 40) << "the confirmation never went through";
        const std::string before = snapshot();
        ASSERT_TRUE(testsupport::fail_write_at(db, n));
        // A fresh copy of the draft is used each pass, because save_quotation writes back into its
        // input.
        saleslib::QuotationInput input = draft;
        const saleslib::PostingResult result = saleslib::save_quotation(db, input, lines, post_mode);
        if (result == posting_posted) break;
        EXPECT_EQ(result, posting_refused) << n;
        EXPECT_EQ(snapshot(), before) << "write " << n;
        ++failures;
    }
    ASSERT_TRUE(testsupport::fail_write_at(db, 0));
    // Each pass before the success failed at a different write and was rolled back, so at least
    // five failed passes mean at least five writes were each undone.
    EXPECT_GE(failures, 5);
    // Two rows remain: the updated water row and the new crisps row.
    EXPECT_EQ(count("cost_sale"), 2);
}

// Answers every clerk alike from any thread: messages are kept.
using QuietClerks = testsupport::KeptMessages;

// Two clerks confirm quotations of the same customer and goods at the same
// moment, each on its own connection: the customer's lock makes the second
// update the row the first inserted, where both would otherwise insert the
// key and one fail on the unique index.
TEST_F(QuotationPostingTest, TwoClerksConfirmingOneCustomersPricesAtOnceLeaveOneRowPerKey) {
    close_questions();
    QuietClerks clerks;
    const platform::ui::PrompterScope scope(clerks);
    // The arrays are indexed by clerk, so the two threads never share a slot.
    std::optional<saleslib::PostingResult> results[2];  // none: the clerk could not connect
    saleslib::QuotationInput inputs[2];
    // Each clerk plans on its own connection in the first step, and the second step posts with
    // that plan.
    std::optional<saleslib::QuotationPlan> plans[2];
    // Both wait on the customer's row inside their postings before either
    // gets it.
    const testsupport::Overlap overlap = testsupport::run_overlapping(
        test_db.connection_text(),
        "select * from [" + common::object_table_name(db, "客户") + "] where " +
            common::sql_eq(db, "客户编号", quotation_input().客户编号),
        2, [&](int n) {
            // Each clerk runs two steps on its own connection: planning the quotation, then
            // posting it with the grid below.
            return testsupport::AtOnce{
                [&, n](platform::db::Database& connection) {
                    inputs[n] = quotation_input();
                    plans[n] = saleslib::plan_quotation(connection, inputs[n], post_mode);
                },
                [&, n](platform::db::Database& connection) {
                    const platform::ui::ListModel lines =
                        quotation_grid({{&shop::water, n == 0 ? "2.8" : "2.9"}, {&shop::crisps, "8"}});
                    results[n] = saleslib::save_quotation(connection, inputs[n], lines, post_mode, *plans[n]);
                }};
        });
    // An empty failure text means the overlap ran as arranged: both clerks connected and waited on
    // the customer's row.
    ASSERT_EQ(overlap.failure, "");
    EXPECT_EQ(results[0], posting_posted) << testing::PrintToString(clerks.messages());
    EXPECT_EQ(results[1], posting_posted) << testing::PrintToString(clerks.messages());
    EXPECT_EQ(count("list_baojia"), 2);
    const std::vector<Row> prices = latest_prices();
    // Two rows means one each for water and crisps. A row for each clerk would give four.
    ASSERT_EQ(prices.size(), 2u);
    const double water = num(prices[0].at("单价"));
    // Which clerk posts last is not fixed, so either water price is accepted.
    EXPECT_TRUE(water == 2.8 || water == 2.9) << water;
}

} // namespace
} // namespace quotation_test
