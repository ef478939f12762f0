// Every header update of a posting must change exactly one row: a header
// deleted elsewhere fails the posting, which is rolled back and the cashier
// told; an update that writes the values the row already holds still counts
// as meeting its row on every engine.
#include "tests/till/posting/posting_fixture.h"

#include "common/documents/writing.h"
#include "common/held_messages.h"
#include "platform/db/transaction.h"

namespace posting_test {
namespace {

class HeaderUpdateTest : public PostingFixture {};

TEST_F(HeaderUpdateTest, AHeaderUpdateMustMeetExactlyOneRow) {
    till::SaleScreen held = sale({water_line(2)});
    const till::PostingResult parked = till::park_current_sale(held, db);
    ASSERT_TRUE(parked.ok);
    const std::string table = common::header_table_of_form(db, "销售订货");
    const std::string status =
        rows("select [状态] from [" + table + "] where [销售订货单编号]=" + db.literal(parked.order_number))[0].at(
            "状态");

    struct Case {
        const char* name;
        std::string number;
        bool met;
    };
    for (const Case& c :
         {Case{"the same values again", parked.order_number, true}, Case{"a header that is gone", "XX-none", false}}) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        {
            const common::HeldMessages held_messages;
            platform::db::Transaction transaction(db);
            ASSERT_TRUE(transaction.active());
            EXPECT_EQ(common::writing::update_document_header(db, table,
                                                              common::sql_assign(db, table, {{"状态", status}}),
                                                              common::sql_eq(db, "销售订货单编号", c.number)),
                      c.met);
            EXPECT_TRUE(prompts.messages().empty());
            transaction.rollback();
        }
        const auto shown = prompts.messages();
        if (c.met) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, common::writing::document_gone_message);
        }
    }
}

// A resumed sale whose checkout was deleted elsewhere: the posting is
// refused, nothing it wrote stays, and the cashier is told once.
TEST_F(HeaderUpdateTest, AResumedSaleWhoseCheckoutIsGoneIsRefused) {
    till::SaleScreen held = sale({water_line(2)});
    const till::PostingResult parked = till::park_current_sale(held, db);
    ASSERT_TRUE(parked.ok);
    run("delete from [" + common::header_table_of_form(db, "客户结帐") +
        "] where [客户结帐单编号]=" + db.literal(parked.checkout_number));
    const std::string before = snapshot();

    till::SaleScreen screen = sale({water_line(2)});
    resume(screen, parked.checkout_number);
    prompts.clear();
    EXPECT_FALSE(pay_in_cash(screen, db).ok);
    const auto shown = prompts.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "该挂单已在其他收银台被删除，屏幕上的商品尚未保存，已转为新销售单" + screen.单据编号 + "，请重新结帐！");
    EXPECT_EQ(snapshot(), before);
}

} // namespace
} // namespace posting_test
