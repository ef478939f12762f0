// How every posting runs, seen through the product sale: its row locks come
// in one rank order whatever order its lines are in, a lock against that
// order is refused with nothing written, and a posting the server ends as a
// deadlock victim is tried again.
#include "tests/saleslib/product_sales/product_sale_fixture.h"

#include "common/data_access.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "platform/db/database.h"
#include "tests/till/deadlock_partner.h"

#include <regex>

namespace product_sale_test {
namespace {

using common::post_mode;
using saleslib::posting_posted;

class PostingSkeletonTest : public ProductSaleFixture {
protected:
    // A confirmed order with its pending delivery and stock-out, as the
    // order window leaves it, for the product sale to post again.
    saleslib::ProductSaleInput stored_order(const platform::ui::ListModel& lines) {
        close_questions();
        saleslib::SalesOrderInput order = order_input(lines);
        order.create_delivery = order.create_stock_out = true;
        EXPECT_EQ(saleslib::save_sales_order(db, order, lines, post_mode), posting_posted);
        saleslib::ProductSaleInput input = sale_input(lines);
        input.销售订货单编号 = order.销售订货单编号;
        input.document_saved = true;
        prompts.clear();
        prompts.answer_cancel();
        return input;
    }
};

// The rank of the table a locking statement reads: the order, the delivery,
// the stock-out, the checkout, the stock rows.
int rank_of(const std::string& statement) {
    static const std::pair<const char*, int> ranks[] = {
        {"[销售订货]", 1}, {"[销售送货]", 2}, {"[商品出库]", 3}, {"[客户结帐]", 4}, {"[shop_num_hp]", 5}};
    for (const auto& [table, rank] : ranks)
        if (statement.find(std::string(" from ") + table) != std::string::npos) return rank;
    return 0;
}

TEST_F(PostingSkeletonTest, LocksComeInRankOrderAndStockRowsByIdWhateverTheOrderOfTheLines) {
    if (db.engine() == platform::db::Engine::SQLite) GTEST_SKIP() << "SQLite locks the whole database, no rows";
    // The stock rows' [ID]s run against the lines' order.
    stock(shop::biscuits, "10");
    stock(shop::water, "10");
    stock(shop::crisps, "10");
    const platform::ui::ListModel lines =
        grid({{&shop::crisps, "1", "8"}, {&shop::water, "2", "2.5"}, {&shop::biscuits, "3", "5"}});
    saleslib::ProductSaleInput input = stored_order(lines);

    platform::db::StatementCapture capture;
    ASSERT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
    std::vector<int> ranks;
    std::vector<long long> stock_ids;
    const std::regex id(R"('?(\d+)'?)");
    for (const std::string& statement : capture.statements()) {
        // The numbers' serials are reserved apart, in a transaction before.
        if (statement.find("FOR UPDATE") == std::string::npos || statement.find("setup_biaodan") != std::string::npos)
            continue;
        const int rank = rank_of(statement);
        ASSERT_NE(rank, 0) << statement;
        ranks.push_back(rank);
        if (rank != 5) continue;
        // Stock rows through their primary key only.
        const std::size_t listed = statement.find("where [ID] in (");
        ASSERT_NE(listed, std::string::npos) << statement;
        const std::string ids = statement.substr(listed + 15, statement.find(')', listed) - listed - 15);
        for (std::sregex_iterator at(ids.begin(), ids.end(), id), end; at != end; ++at)
            stock_ids.push_back(std::stoll((*at)[1]));
    }
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end())) << testing::PrintToString(ranks);
    for (int rank = 1; rank <= 5; ++rank)
        EXPECT_NE(std::find(ranks.begin(), ranks.end(), rank), ranks.end()) << "no lock of rank " << rank;
    EXPECT_EQ(stock_ids.size(), 3u);
    EXPECT_TRUE(std::is_sorted(stock_ids.begin(), stock_ids.end())) << testing::PrintToString(stock_ids);
    EXPECT_DOUBLE_EQ(stock_of(shop::crisps), 9);
    EXPECT_DOUBLE_EQ(stock_of(shop::biscuits), 7);
}

// A lock taken against the order is a fault of the posting: refused before
// it locks, reported, and nothing the posting wrote stays.
TEST_F(PostingSkeletonTest, ALockAgainstTheRankOrderIsRefusedWithNothingWritten) {
    const std::string customers = common::object_table_name(db, "客户");
    common::Posting posting;
    posting.what = "测试";
    posting.writes = [&] {
        if (!common::db_update(db, customers, common::sql_assign(db, customers, {{"客户名称", "改过"}}),
                               common::sql_eq(db, "客户编号", "K001")))
            return false;
        if (!common::lock_rows(db, common::LockRank::checkout, "客户结帐", {"状态"}, "1=1").ok) return false;
        return common::lock_rows(db, common::LockRank::subject, "销售订货", {"状态"}, "1=1").ok;
    };
    const bool posted = common::run_posting(db, posting);
    EXPECT_FALSE(posted);
    EXPECT_EQ(document(customers, "客户编号", "K001").at("客户名称"), "华联超市");
    EXPECT_EQ(error_dialogs.size(), 1u);
}

// Another connection holds the goods' stock row and then asks for the order
// this posting has locked: the server ends one of the two, and the posting
// it ends is run again once the other has gone, stored once.
TEST_F(PostingSkeletonTest, APostingEndedAsADeadlockVictimIsTriedAgain) {
    if (db.engine() == platform::db::Engine::SQLite) GTEST_SKIP() << "SQLite has one writer at a time: no deadlock";
    stock(shop::water, "10");
    const platform::ui::ListModel lines = grid({{&shop::water, "3", "2.5"}});
    saleslib::ProductSaleInput input = stored_order(lines);
    testsupport::DeadlockPartner partner(
        test_db.connection_text(),
        "select [ID] from [shop_num_hp] where " + common::sql_eq(db, "商品编号", shop::water.item),
        "select [ID] from [销售订货] where " + common::sql_eq(db, "销售订货单编号", input.销售订货单编号));
    ASSERT_TRUE(partner.holding()) << partner.error();
    EXPECT_EQ(saleslib::post_product_sale(db, input, lines, post_mode), posting_posted);
    EXPECT_TRUE(partner.finish()) << partner.error();
    EXPECT_TRUE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_DOUBLE_EQ(stock_of(shop::water), 7);
    EXPECT_EQ(count("客户结帐"), 1);
    EXPECT_EQ(rows("select [ID] from [jcb_shop_hp]").size(), 1u);
}

} // namespace
} // namespace product_sale_test
