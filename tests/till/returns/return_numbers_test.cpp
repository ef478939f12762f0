// A till's return and another till's pay at once, each on its own
// connection: the return reserves its numbers before its transaction, so a
// pay never waits on the serial rows while a return writes.
#include "tests/till/deadlock_partner.h"
#include "tests/till/posting/paying.h"
#include "tests/till/returns/returns_fixture.h"

#include "platform/db/row_lock.h"

#include <chrono>
#include <future>
#include <thread>

namespace returns_test {
namespace {

using ReturnNumbersTest = ReturnsFixture;

// The return of a member's sale locks the member's row last, after its
// refund checkout is written; a third connection holds that row, so the
// return stays inside its transaction. Meanwhile another till pays a sale:
// it reserves the 客户结帐 number from the serial the return drew from and
// goes through before the return is let go. Both are stored, each under
// numbers of its own.
TEST_F(ReturnNumbersTest, APayTakesItsNumbersWhileAReturnIsHeldInsideItsTransaction) {
    if (db.engine() == platform::db::Engine::SQLite)
        GTEST_SKIP() << "SQLite has one writer at a time: a till inside its transaction holds every other till";
    const std::string sale = sold({{biscuits, 2}}, true);
    till::SaleScreen pay_screen = this->sale({{water, 1}});

    platform::db::Database holder;
    ASSERT_TRUE(holder.open(test_db.connection_text())) << holder.last_error();
    ASSERT_TRUE(holder.begin());
    platform::db::RecordSet member = platform::db::RowLock::read(
        holder, "select [ID] from [会员] where " + common::sql_eq(db, "会员编号", member_number));
    ASSERT_TRUE(member.is_open()) << holder.last_error();
    member.close();

    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    std::future<till::ReturnPosting> returned = std::async(std::launch::async, [&] {
        platform::db::Database connection;
        if (!connection.open(test_db.connection_text())) return till::ReturnPosting{};
        till::ReturnScreen screen;
        load_return(screen, connection, sale, "1");
        return till::post_sales_return(screen, connection);
    });
    // The return has written its refund checkout and waits for the member's row.
    const bool return_waits = testsupport::wait_until_lock_waited_for(holder);
    std::future<till::PaidSale> paid = std::async(std::launch::async, [&] {
        platform::db::Database connection;
        if (!connection.open(test_db.connection_text())) return till::PaidSale{};
        return paying::pay_in_cash(pay_screen, connection);
    });
    const bool paid_while_held = paid.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    holder.rollback();
    const till::ReturnPosting back = returned.get();
    const till::PaidSale pay = paid.get();

    EXPECT_TRUE(return_waits);
    EXPECT_TRUE(paid_while_held) << "the pay waited for the return's transaction";
    ASSERT_TRUE(pay.ok) << testing::PrintToString(answers.messages());
    ASSERT_TRUE(back.ok) << testing::PrintToString(answers.messages());
    EXPECT_NE(pay.posting.checkout_number, back.checkout_number);
    EXPECT_EQ(checkout(pay.posting.checkout_number).at("结帐类型"), "销售商品");
    EXPECT_EQ(checkout(back.checkout_number).at("结帐类型"), "销售退货");
    EXPECT_EQ(count("销售退货"), 1);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

} // namespace
} // namespace returns_test
