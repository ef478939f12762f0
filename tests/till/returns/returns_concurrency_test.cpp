// Two tills returning parts of one sale at the same moment, each on its own
// connection: the gift the sale handed out comes back once, and neither the
// goods nor the cash-back is taken back more than the sale had.
#include "tests/till/returns/returns_fixture.h"

#include <barrier>
#include <mutex>
#include <thread>

namespace returns_test {
namespace {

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

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

using TwoTillsReturnTest = ReturnsFixture;

TEST_F(TwoTillsReturnTest, AGiftComesBackOnceWhenTwoTillsReturnPartsOfTheSaleAtOnce) {
    umbrella_for_members();
    const std::string sale = sold({{biscuits, 4}}, true);
    ASSERT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 99);
    ASSERT_DOUBLE_EQ(stock("shop_num_hp", umbrella.item), 99);

    EveryTillAgrees answers;
    const platform::ui::PrompterScope scope(answers);
    std::barrier both(2);
    bool posted[2] = {false, false};
    std::vector<std::thread> tills;
    for (int n = 0; n < 2; ++n) {
        tills.emplace_back([&, n] {
            platform::db::Database connection;
            if (!connection.open(test_db.connection_text())) {
                both.arrive_and_drop();
                return;
            }
            // Each till returns one biscuit of the four, offered the umbrella.
            till::ReturnScreen screen;
            till::reset_return_window(screen, connection);
            screen.销售单编号 = sale;
            till::load_sale_for_return(screen, connection);
            for (int row = 0; row < screen.框.row_count(); ++row) screen.框.set_cell(row, "数量", "1");
            both.arrive_and_wait();
            posted[n] = till::post_sales_return(screen, connection).ok;
        });
    }
    for (std::thread& till : tills) till.join();

    EXPECT_TRUE(posted[0] && posted[1]) << testing::PrintToString(answers.messages());
    EXPECT_EQ(count("销售退货"), 2);
    EXPECT_DOUBLE_EQ(stock("shop_num_zp", umbrella.item), 100);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", umbrella.item), 100);
    EXPECT_EQ(rows("select [ID] from [jcb_shop_zp] where [入库数量]>0").size(), 1u);
    EXPECT_DOUBLE_EQ(stock("shop_num_hp", biscuits.item), 98);
}

} // namespace
} // namespace returns_test
