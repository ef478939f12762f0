// Two clerks post the same stored delivery at the same moment, each on a
// connection of its own: it is posted once (one stock-out, one checkout),
// and the clerk who comes second is told and writes nothing.
#include "tests/saleslib/posting_fixture.h"

#include <mutex>
#include <thread>

namespace posting_test {
namespace {

// Messages from two threads at once, recorded under a lock; questions are
// not expected (the postings run on plans made beforehand).
class SharedPrompter : public platform::ui::Prompter {
public:
    void message(const std::string& text, const std::string&, platform::ui::MessageIcon, bool) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(text);
    }
    bool question_ok_cancel(const std::string& text, const std::string&, bool) override { return unexpected(text); }
    bool question_yes_no(const std::string& text, const std::string&) override { return unexpected(text); }
    std::optional<std::string> input_text(const std::string& text, const std::string&, const std::string&,
                                          bool) override {
        unexpected(text);
        return std::nullopt;
    }
    std::optional<double> input_number(const std::string& text, const std::string&, const std::string&, bool) override {
        unexpected(text);
        return std::nullopt;
    }
    std::string pick(const std::string& picker, const std::vector<std::string>&) override {
        unexpected(picker);
        return {};
    }
    std::vector<std::string> messages() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    bool unexpected(const std::string& text) {
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back("unexpected: " + text);
        return false;
    }
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

class TwoClerksTest : public PostingFixture {};

TEST_F(TwoClerksTest, TheSameDeliveryPostedAtOnceIsPostedOnce) {
    close_questions();
    const platform::ui::ListModel lines = grid({{&shop::water, "2", "2.5"}, {&shop::crisps, "1", "8"}});
    saleslib::DeliveryInput stored = delivery_input(lines);
    ASSERT_EQ(saleslib::save_delivery_document(db, stored, lines, saleslib::save_mode), saleslib::posting_saved);

    // Both clerks opened the delivery and answered the questions before
    // either posted.
    const saleslib::DeliveryPlan plan =
        saleslib::plan_delivery_document(db, stored, lines, saleslib::post_mode, warehouse(db::main_warehouse));

    SharedPrompter shared;
    const platform::ui::PrompterScope scope(shared);
    int results[2] = {-9, -9};
    std::vector<std::thread> clerks;
    for (int clerk = 0; clerk < 2; ++clerk) {
        clerks.emplace_back([&, clerk] {
            platform::db::Database connection;
            if (!connection.open(test_db.connection_text())) return;
            saleslib::DeliveryInput input = stored;
            results[clerk] = saleslib::save_delivery_document(connection, input, lines, saleslib::post_mode, plan);
        });
    }
    for (std::thread& clerk : clerks) clerk.join();

    std::vector<int> sorted{results[0], results[1]};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{saleslib::posting_refused, saleslib::posting_posted}));
    EXPECT_EQ(count("商品出库"), 1);
    EXPECT_EQ(count("客户结帐"), 1);
    EXPECT_EQ(count("客户结帐_skxm"), 1);
    EXPECT_EQ(count("商品出库明细"), 2);
    EXPECT_EQ(count("list_log"), 1);
    const std::vector<std::string> shown = shared.messages();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), saleslib::document_changed_message), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "销售送货记录已处理完毕！"), 1);
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
}

} // namespace
} // namespace posting_test
