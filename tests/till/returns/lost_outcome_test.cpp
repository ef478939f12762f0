// Every posting of the till whose commit is answered with a lost link (the
// test hook of the database component, on every engine): the pay, the
// park, the return, the gift redemption and the shift hand-over. The
// posting looks itself up: found stored, it is done and said so. When the
// look-up cannot link again either (refused), the outcome is unknown: the
// screen keeps the numbers, and the next attempt looks them up first and
// posts under them only when nothing is stored under them. Whatever the
// commit's answer, the stored rows are those of one posting.
#include "common/documents/posting.h"
#include "common/error_log.h"
#include "platform/db/link_faults.h"
#include "tests/support/lost_outcomes.h"
#include "tests/till/returns/returns_fixture.h"
#include "till/admin/hand_over.h"
#include "till/posting/tender.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace returns_test {
namespace {

class LostOutcomeTest;

// One posting: what it needs before, one attempt at it on the same screen
// (whether it says it is stored), and the rows one posting stores.
struct PostingRow {
    const char* name;
    std::function<std::function<bool()>(LostOutcomeTest&)> arrange;
    std::function<std::map<std::string, long long>(LostOutcomeTest&)> stored;
    std::function<std::map<std::string, long long>(LostOutcomeTest&)> once;
    bool keeps_numbers = true; // the hand-over reserves none and keeps nothing
};

using Outcome = testsupport::LostOutcome;

class LostOutcomeTest : public ReturnsFixture, public ::testing::WithParamInterface<std::tuple<PostingRow, Outcome>> {
public:
    // What the rows of the table use of the fixture.
    using ReturnsFixture::count;
    using ReturnsFixture::db;
    using ReturnsFixture::load_gifts;
    using ReturnsFixture::loaded_return;
    using ReturnsFixture::pay;
    using ReturnsFixture::run;
    using ReturnsFixture::sale;
    using ReturnsFixture::sold;
    using ReturnsFixture::umbrella_with_water;

    long long where(const std::string& table, const std::string& condition) {
        return platform::text::to_integer(common::db_count(db, table, condition));
    }
    void sign_in(till::GiftScreen& screen) {
        till::set_gift_member_box(screen, db, true);
        screen.会员编号 = member_number;
        till::sign_in_gift_member(screen, db);
    }

protected:
    void TearDown() override {
        platform::db::set_commit_fault_hook({});
        platform::db::set_relink_refusal_hook({});
        ReturnsFixture::TearDown();
    }
};

// What one posting adds, whatever the shop held before.
std::function<std::map<std::string, long long>(LostOutcomeTest&)> once(std::map<std::string, long long> rows) {
    return [rows](LostOutcomeTest&) { return rows; };
}

std::map<std::string, long long> sale_documents(LostOutcomeTest& t) {
    return {{"客户结帐", t.count("客户结帐")},
            {"已结帐", t.where("客户结帐", "[状态]='已结帐'")},
            {"销售送货", t.count("销售送货")},
            {"商品出库", t.count("商品出库")}};
}

const PostingRow postings[] = {
    {"pay",
     [](LostOutcomeTest& t) -> std::function<bool()> {
         auto screen = std::make_shared<till::SaleScreen>(t.sale({{water, 2}, {crisps, 1}}));
         return [&t, screen] { return t.pay(*screen); };
     },
     sale_documents, once({{"客户结帐", 1}, {"已结帐", 1}, {"销售送货", 1}, {"商品出库", 1}})},
    {"park",
     [](LostOutcomeTest& t) -> std::function<bool()> {
         auto screen = std::make_shared<till::SaleScreen>(t.sale({{water, 2}, {crisps, 1}}));
         return [&t, screen] { return till::park_sale(*screen, t.db).ok; };
     },
     sale_documents, once({{"客户结帐", 1}, {"已结帐", 0}, {"销售送货", 1}, {"商品出库", 1}})},
    {"return",
     [](LostOutcomeTest& t) -> std::function<bool()> {
         const std::string sale = t.sold({{water, 2}, {crisps, 1}});
         auto screen = std::make_shared<till::ReturnScreen>(t.loaded_return(sale));
         return [&t, screen] { return till::post_sales_return(*screen, t.db).ok; };
     },
     [](LostOutcomeTest& t) -> std::map<std::string, long long> {
         return {{"销售退货", t.count("销售退货")},
                 {"客户结帐", t.count("客户结帐")},
                 {"销售退货明细", t.count("销售退货明细")}};
     },
     once({{"销售退货", 1}, {"客户结帐", 1}, {"销售退货明细", 2}})},
    {"redemption",
     [](LostOutcomeTest& t) -> std::function<bool()> {
         // The umbrella of the water is left to the redemption window, with
         // the cash-back of the two lines paid out there.
         t.umbrella_with_water();
         t.run("update [shop_gift] set [销售前台兑换]='N'");
         const std::string sale = t.sold({{water, 2}, {crisps, 1}}, true);
         auto screen = std::make_shared<till::GiftScreen>();
         t.load_gifts(*screen, t.db, sale);
         t.sign_in(*screen);
         return [&t, screen] { return till::redeem_gifts(*screen, t.db); };
     },
     [](LostOutcomeTest& t) -> std::map<std::string, long long> {
         return {{"商品赠品", t.count("商品赠品")},
                 {"cash-out", t.where("客户结帐", common::sql_eq(t.db, "结帐类型", till::cash_out_kind))},
                 {"已领取", t.where("客户结帐_fx", "[状态]='已领取'")}};
     },
     once({{"商品赠品", 1}, {"cash-out", 1}, {"已领取", 1}})},
    {"hand-over",
     [](LostOutcomeTest& t) -> std::function<bool()> {
         t.sold({{water, 2}, {crisps, 1}});
         return [&t] { return till::carry_forward_shift(t.db).failed == 0; };
     },
     [](LostOutcomeTest& t) -> std::map<std::string, long long> {
         return {{"jcb_sk", t.count("jcb_sk")}, {"已结存", t.where("客户结帐", "[结存状态]='已结存'")}};
     },
     // One ledger row for each money row of the sale, each carried once.
     [](LostOutcomeTest& t) -> std::map<std::string, long long> {
         return {{"jcb_sk", t.count("客户结帐_skxm") + t.count("客户结帐_sk") + t.count("客户结帐_tkxm") +
                                t.count("客户结帐_tk")},
                 {"已结存", 1}};
     },
     false},
};

constexpr const auto& outcomes = testsupport::lost_outcomes;

TEST_P(LostOutcomeTest, ThePostingIsStoredOnce) {
    const auto& posting = std::get<0>(GetParam());
    const auto& outcome = std::get<1>(GetParam());
    const std::function<bool()> attempt = posting.arrange(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    prompts.clear();
    const std::map<std::string, long long> before = posting.stored(*this);

    // The posting's own commit is its last: a posting that reserves numbers
    // commits them first, apart.
    int commits = 0;
    const int posting_commit = posting.keeps_numbers ? 2 : 1;
    platform::db::set_commit_fault_hook(
        [&] { return ++commits == posting_commit ? outcome.fault : platform::db::CommitFault::none; });
    bool refusing = outcome.look_up_refused;
    platform::db::set_relink_refusal_hook([&] { return refusing; });
    const bool first = attempt();
    platform::db::set_commit_fault_hook({});
    ASSERT_GE(commits, posting_commit);
    EXPECT_TRUE(error_dialogs.empty()) << "no storage-error dialog: " << error_dialogs.front();

    // How often the cashier was told of a stored posting, and of a server
    // out of reach (the window's own closing message may follow).
    const auto told = [&](const char* message) {
        const std::vector<std::string> said = shown_messages();
        return std::count(said.begin(), said.end(), std::string(message));
    };
    if (!outcome.look_up_refused) {
        // Looked up at once: stored, and said so.
        EXPECT_TRUE(first);
        EXPECT_EQ(told(common::stored_despite_lost_link_message), 1);
        EXPECT_EQ(told(common::connection_lost_message), 0);
    } else {
        // Unknown: the server is out of reach, what is on screen is kept.
        EXPECT_FALSE(first);
        const std::vector<std::string> said = shown_messages();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.front(), common::connection_lost_message);
        // The server answers again: the next attempt settles it, stored once.
        refusing = false;
        platform::db::set_relink_refusal_hook({});
        prompts.clear();
        error_dialogs.clear();
        EXPECT_TRUE(attempt());
        const bool stored_at_first = outcome.fault == platform::db::CommitFault::answer_lost;
        EXPECT_EQ(told(common::stored_despite_lost_link_message), stored_at_first && posting.keeps_numbers ? 1 : 0);
        EXPECT_EQ(told(common::connection_lost_message), 0);
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    }
    std::map<std::string, long long> added = posting.stored(*this);
    for (auto& [what, rows] : added) rows -= before.at(what);
    EXPECT_EQ(added, posting.once(*this));
}

INSTANTIATE_TEST_SUITE_P(Postings, LostOutcomeTest,
                         ::testing::Combine(::testing::ValuesIn(postings), ::testing::ValuesIn(outcomes)),
                         testsupport::LostOutcomeCaseName());

class RefusedPayTest : public ReturnsFixture {
protected:
    void TearDown() override {
        platform::db::set_commit_fault_hook({});
        platform::db::set_relink_refusal_hook({});
        ReturnsFixture::TearDown();
    }
};

// The server is out of reach when the cashier pays (the link is lost and
// cannot be made again): the pay is refused and says so in one box, which
// tells that the sale is kept; the sale stays on screen, and once the server
// answers the same screen is paid and stored once.
TEST_F(RefusedPayTest, APayTheServerCannotTakeSaysSoOnceAndKeepsTheSale) {
    till::SaleScreen screen = sale({{water, 2}, {crisps, 1}});
    bool refusing = true;
    platform::db::set_relink_refusal_hook([&] { return refusing; });
    platform::db::set_commit_fault_hook([] { return platform::db::CommitFault::lost_before; });
    ASSERT_TRUE(db.begin());
    EXPECT_FALSE(db.commit());
    platform::db::set_commit_fault_hook({});
    prompts.clear();

    EXPECT_FALSE(pay(screen));
    EXPECT_EQ(shown_messages(), std::vector<std::string>{common::connection_lost_message});
    EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
    EXPECT_EQ(screen.销售商品列表框1.row_count(), 2) << "the sale stays on the screen";

    refusing = false;
    platform::db::set_relink_refusal_hook({});
    prompts.clear();
    EXPECT_TRUE(pay(screen));
    EXPECT_EQ(checkout_numbers().size(), 1u);
}

} // namespace
} // namespace returns_test
