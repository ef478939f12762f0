// The pay command when the database server goes away, on a MariaDB server
// of this test program's own: stopped and restarted between two pays, and
// stopped under a pay whose transaction is waiting on a lock.
#include "common/error_log.h"
#include "tests/support/private_server.h"
#include "tests/till/posting/pay/other_till.h"
#include "tests/till/posting/pay/pay_fixture.h"
#include "till/checkout/goods_entry.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace pay_test {
namespace {

class PayReconnectTest : public testsupport::WithPrivateMariaDB, public PayFixture {
protected:
    void TearDown() override {
        EXPECT_TRUE(server().start());
        PayFixture::TearDown();
    }
};

TEST_F(PayReconnectTest, APayAfterTheServerRestartedIsStored) {
    pay_with({});
    till::SaleScreen first = sale({{water, 2}});
    ASSERT_TRUE(pay(first));
    till::SaleScreen second = sale({{crisps, 1}, {biscuits, 2}});

    ASSERT_TRUE(server().restart());
    EXPECT_TRUE(pay(second));
    EXPECT_EQ(checkout_numbers().size(), 2u);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(second.销售商品列表框1.row_count(), 0) << "the next sale is started";
}

// While the server is down a scan and a pay say that the database cannot
// be reached and leave the sale as it is, the scanned code still in its
// box; once the server is back the same scan adds its line and the pay
// stores the sale.
TEST_F(PayReconnectTest, WhileTheServerIsDownTheSaleWaitsAndGoesOnWhenItIsBack) {
    pay_with({});
    till::SaleScreen screen = sale({{water, 2}});
    const std::string before = on_screen(screen);
    // The smart input keeps the code as typed; the stock-line picker, when
    // it is reached, chooses no line.
    const auto scan = [&](bool reaches_stock_lines) {
        prompts.answer_pick("");
        if (reaches_stock_lines) prompts.answer_pick("");
        screen.商品编码 = crisps.barcode;
        screen.商品数量 = "1";
        till::enter_goods(screen, db);
    };
    const auto messages = [&] {
        std::vector<std::string> texts;
        for (const platform::ui::Shown& shown : prompts.messages()) texts.push_back(shown.text);
        prompts.clear();
        return texts;
    };

    ASSERT_TRUE(server().stop());
    scan(false);
    EXPECT_EQ(on_screen(screen), before);
    EXPECT_EQ(screen.商品编码, crisps.barcode) << "the scan waits in its box";
    EXPECT_EQ(messages(), std::vector<std::string>{common::connection_lost_message});
    EXPECT_FALSE(pay(screen));
    EXPECT_EQ(on_screen(screen), before);
    // One box, which says the sale is kept: not one per read that failed.
    EXPECT_EQ(messages(), std::vector<std::string>{common::connection_lost_message});
    EXPECT_TRUE(error_dialogs.empty()) << "no storage-error dialog with its 退出程序: " << error_dialogs.front();

    ASSERT_TRUE(server().start());
    scan(true);
    ASSERT_EQ(screen.销售商品列表框1.row_count(), 2) << db.last_error();
    EXPECT_TRUE(pay(screen));
    EXPECT_EQ(checkout_numbers().size(), 1u);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

// The server stops while the pay's transaction waits for a serial another
// till holds: the pay fails, is rolled back and reported, the sale stays on
// the screen, the till goes on, and once the server is back the next try
// stores it.
TEST_F(PayReconnectTest, APayWhoseServerStopsMidwayIsRolledBackAndTheNextTryWorks) {
    pay_with({});
    till::SaleScreen screen = sale({{water, 2}, {biscuits, 1}});
    const std::string typed = on_screen(screen);

    OtherTillHoldingSerials other_till(test_db.connection_text());
    ASSERT_TRUE(other_till.error().empty()) << other_till.error();

    OnceThePayWaits stopper(test_db.connection_text(), [&](Database& watch) {
        watch.close();
        return server().stop();
    });
    const bool stored = pay(screen);
    stopper.join();
    ASSERT_TRUE(stopper.waited()) << "the pay never waited for the other till's lock";
    ASSERT_TRUE(stopper.acted()) << "the server did not stop";
    EXPECT_FALSE(stored);
    EXPECT_FALSE(db.in_transaction());
    EXPECT_TRUE(error_dialogs.empty()) << "no storage-error dialog with its 退出程序: " << error_dialogs.front();
    // The cashier hears once that the server is out of reach and the sale is kept.
    std::vector<std::string> told;
    for (const platform::ui::Shown& shown : prompts.messages()) told.push_back(shown.text);
    EXPECT_EQ(told, std::vector<std::string>{common::connection_lost_message});
    EXPECT_EQ(on_screen(screen), typed) << "the sale stays on the screen";
    EXPECT_EQ(till::payment_info_popup(), nullptr);

    ASSERT_TRUE(server().start());
    EXPECT_TRUE(checkout_numbers().empty()) << "nothing of the failed pay was kept";
    error_dialogs.clear();
    EXPECT_TRUE(pay(screen));
    EXPECT_EQ(checkout_numbers().size(), 1u);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

} // namespace
} // namespace pay_test
