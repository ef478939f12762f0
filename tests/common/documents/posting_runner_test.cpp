// The one posting runner on real databases: where each declared step runs,
// what a refusal under the locks leaves behind, a deadlock victim tried
// again against a second connection, and the lock order every lock routine
// keeps.
#include "common/data_access.h"
#include "common/documents/posting.h"
#include "common/documents/returnable.h"
#include "common/error_log.h"
#include "common/held_messages.h"
#include "common/numbering.h"
#include "common/stock/stock.h"
#include "platform/db/database.h"
#include "platform/db/link_faults.h"
#include "tests/common/stock/stock_fixture.h"
#include "tests/till/deadlock_partner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// A read under a row lock is out of reach but through the lock routines,
// which take their rank first.
template <class Db>
concept reads_raw_row_locks = requires(Db& db) { db.query_for_update(std::string_view()); };
static_assert(!reads_raw_row_locks<platform::db::Database>);

// A posting that reserves numbers cannot be declared without its look-up and
// the place that keeps its numbers while its outcome is unknown: its numbers
// step is no reservation alone, nor a reservation with a look-up alone.
static_assert(!std::is_assignable_v<common::NumbersStep&, std::function<bool()>>);
static_assert(!std::is_constructible_v<common::NumbersStep, std::function<bool()>>);
static_assert(
    !std::is_constructible_v<common::NumbersStep, std::function<bool()>, std::function<common::CommitLookup()>>);

using common::LockRank;
using common::Posting;

class PostingRunnerTest : public stock_test::StockFixture {
protected:
    void SetUp() override {
        StockFixture::SetUp();
        if (HasFatalFailure()) return;
        for (const char* number : {"T1", "T2"}) insert("销售订货", {{"销售订货单编号", number}, {"客户名称", "原名"}});
    }

    std::string name_of(const std::string& number) {
        return common::db_read_field_eq(db(), "销售订货", "客户名称", "销售订货单编号", number);
    }
    bool rename(const std::string& number, const std::string& name) {
        return common::db_update(db(), "销售订货", common::sql_assign(db(), "销售订货", {{"客户名称", name}}),
                                 common::sql_eq(db(), "销售订货单编号", number));
    }
    common::LockedRows lock(LockRank rank, const std::string& number) {
        return common::lock_rows(db(), rank, "销售订货", {"客户名称"}, common::sql_eq(db(), "销售订货单编号", number));
    }
    std::string serial() { return common::db_read_field_eq(db(), "setup_biaodan", "流水", "表单名称", "销售订货"); }
};

// The plan and the numbers run before the posting's transaction, the
// numbers committed on their own; the locks, the recheck and the writes run
// in that order inside one transaction. A posting that asks is refused
// inside a transaction its caller holds, before it asks.
TEST_F(PostingRunnerTest, EachStepRunsInItsPlace) {
    std::vector<std::string> steps;
    const auto step = [&](const char* name) {
        steps.push_back(std::string(name) + (db().in_transaction() ? " in" : " out"));
        return true;
    };
    common::ReservedNumbers reserved;
    Posting posting;
    posting.what = "测试";
    posting.plan = [&] { return step("plan"); };
    common::KeptNumbers kept;
    posting.numbers = common::NumbersStep(
        kept, {}, reserved,
        [&](bool) {
            reserved = common::reserve_numbers_apart(db(), {"销售订货"}, {});
            return step("numbers") && reserved.ok;
        },
        [&] { return common::stored_reserved(db(), reserved, "销售订货"); });
    posting.locks = [&] { return step("locks") && lock(LockRank::subject, "T1").ok; };
    posting.recheck = [&] { return step("recheck"); };
    posting.writes = [&] { return step("writes") && rename("T1", reserved.numbers.at("销售订货")); };
    ASSERT_TRUE(common::run_posting(db(), posting));
    EXPECT_EQ(steps, (std::vector<std::string>{"plan out", "numbers out", "locks in", "recheck in", "writes in"}));
    EXPECT_FALSE(db().in_transaction());
    EXPECT_EQ(name_of("T1"), reserved.numbers.at("销售订货"));

    // Inside the caller's transaction: refused before the plan asks.
    steps.clear();
    ASSERT_TRUE(db().begin());
    EXPECT_FALSE(common::run_posting(db(), posting));
    EXPECT_TRUE(steps.empty()) << testing::PrintToString(steps);
    EXPECT_TRUE(db().rollback());
    EXPECT_EQ(dialogs_.size(), 1u);

    // Without a plan the other steps join the caller's transaction, and its
    // rollback takes the writes back.
    steps.clear();
    posting.plan = nullptr;
    posting.writes = [&] { return step("writes") && rename("T2", "加入"); };
    ASSERT_TRUE(db().begin());
    EXPECT_TRUE(common::run_posting(db(), posting));
    EXPECT_TRUE(db().in_transaction());
    EXPECT_TRUE(db().rollback());
    EXPECT_EQ(steps, (std::vector<std::string>{"numbers in", "locks in", "recheck in", "writes in"}));
    EXPECT_EQ(name_of("T2"), "原名");
}

// A refusal under the locks, in the recheck or halfway through the writes,
// leaves nothing of the transaction written and shows its message once,
// after the rollback; the numbers reserved apart stay taken (a gap).
TEST_F(PostingRunnerTest, ARefusalUnderTheLocksWritesNothingAndShowsItsMessageOnceAfterwards) {
    struct Case {
        const char* name;
        bool refuse_in_recheck;
    };
    for (const Case& c : {Case{"recheck", true}, Case{"writes", false}}) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        const std::string serial_before = serial();
        std::size_t shown_inside = 99;
        bool wrote = false;
        const auto refuse = [&] {
            const bool result = common::refuse_posting("单据已被其他用户修改，请重新打开后再处理！");
            shown_inside = shown_messages().size();
            return result;
        };
        Posting posting;
        posting.what = "测试";
        common::KeptNumbers kept;
        common::ReservedNumbers reserved;
        posting.numbers = common::NumbersStep(
            kept, {}, reserved,
            [&](bool) {
                reserved = common::reserve_numbers_apart(db(), {"销售订货"}, {});
                return reserved.ok;
            },
            [] { return common::CommitLookup::absent; });
        posting.locks = [&] { return rename("T1", "锁后改") && lock(LockRank::subject, "T2").ok; };
        posting.recheck = [&] { return c.refuse_in_recheck ? refuse() : true; };
        posting.writes = [&] {
            wrote = true;
            return rename("T2", "写过") && refuse();
        };
        EXPECT_FALSE(common::run_posting(db(), posting));
        EXPECT_EQ(wrote, !c.refuse_in_recheck);
        EXPECT_EQ(shown_inside, 0u);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{"单据已被其他用户修改，请重新打开后再处理！"});
        EXPECT_EQ(name_of("T1"), "原名");
        EXPECT_EQ(name_of("T2"), "原名");
        EXPECT_NE(serial(), serial_before);
        EXPECT_TRUE(dialogs_.empty());
    }
}

// A posting that writes several documents of one form asks for the form
// as often: each gets a number of its own, one after the other, in the one
// reservation, outside a transaction or inside the caller's.
TEST_F(PostingRunnerTest, AFormAskedSeveralTimesGetsANumberEachTime) {
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside the caller's transaction" : "apart");
        const long long before = std::stoll(serial());
        if (inside) {
            ASSERT_TRUE(db().begin());
        }
        const common::ReservedNumbers reserved =
            common::reserve_numbers_apart(db(), {"销售订货", "客户结帐", "销售订货", "销售订货"}, {});
        if (inside) {
            ASSERT_TRUE(db().commit());
        }
        ASSERT_TRUE(reserved.ok);
        ASSERT_EQ(reserved.in_order.size(), 4u);
        EXPECT_EQ(reserved.numbers.at("销售订货"), reserved.in_order[0]);
        EXPECT_EQ(reserved.numbers.at("客户结帐"), reserved.in_order[1]);
        EXPECT_EQ(std::stoll(serial()), before + 3);
        // The three of the form, in the order of their serials.
        const auto serial_of = [](const std::string& number) { return std::stoll(number.substr(number.size() - 6)); };
        EXPECT_EQ(serial_of(reserved.in_order[2]), serial_of(reserved.in_order[0]) + 1);
        EXPECT_EQ(serial_of(reserved.in_order[3]), serial_of(reserved.in_order[0]) + 2);
    }
}

// The link drops around the commit (the test hook): before COMMIT reached
// the server, or after the server committed and before its answer came back.
// A posting that declares stored_already looks itself up and is done when it
// is stored (said once; nothing reported as failed); a commit that really
// failed is reported as a lost link and leaves nothing. A posting without
// the look-up reports every failed commit.
TEST_F(PostingRunnerTest, ACommitWhoseAnswerIsLostIsLookedUpBeforeAnythingElse) {
    struct Case {
        const char* name;
        platform::db::CommitFault fault;
        bool looks_up;
        bool succeeds;
        const char* stored_name;
        const char* shown;
    };
    const Case cases[] = {
        {"answer lost", platform::db::CommitFault::answer_lost, true, true, "写过",
         common::stored_despite_lost_link_message},
        {"commit lost", platform::db::CommitFault::lost_before, true, false, "原名", common::connection_lost_message},
        {"answer lost, no look-up", platform::db::CommitFault::answer_lost, false, false, "写过",
         common::connection_lost_message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        dialogs_.clear();
        ASSERT_TRUE(rename("T1", "原名"));
        int commits = 0;
        platform::db::set_commit_fault_hook([&] { return ++commits == 1 ? c.fault : platform::db::CommitFault::none; });
        int lookups = 0;
        Posting posting;
        posting.what = "测试";
        posting.writes = [&] { return rename("T1", "写过"); };
        if (c.looks_up)
            posting.stored_already = [&] {
                ++lookups;
                EXPECT_FALSE(db().in_transaction());
                return common::stored_where(db(), "销售订货", common::sql_eq(db(), "客户名称", "写过"));
            };
        EXPECT_EQ(common::run_posting(db(), posting), c.succeeds);
        platform::db::set_commit_fault_hook({});
        EXPECT_EQ(commits, 1);
        EXPECT_EQ(lookups, c.looks_up ? 1 : 0);
        EXPECT_FALSE(db().in_transaction());
        EXPECT_EQ(name_of("T1"), c.stored_name);
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.shown});
        EXPECT_TRUE(dialogs_.empty()) << dialogs_.front();
    }
}

// The link drops around the commit and the look-up cannot link again
// either: the outcome is unknown. The screen keeps the numbers; the next
// attempt looks them up before anything else: stored, the posting is done
// (said once) without writing again; not stored, it posts under the same
// numbers, reserving none. Either way the document is stored once.
TEST_F(PostingRunnerTest, AnUnknownOutcomeKeepsItsNumbersAndTheNextAttemptLooksThemUpFirst) {
    struct Case {
        const char* name;
        platform::db::CommitFault fault;
        const char* then_shown; // at the next attempt; none when it posts
    };
    for (const Case& c :
         {Case{"answer lost", platform::db::CommitFault::answer_lost, common::stored_despite_lost_link_message},
          Case{"commit lost", platform::db::CommitFault::lost_before, nullptr}}) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        dialogs_.clear();
        ASSERT_TRUE(rename("T1", "原名"));
        common::KeptNumbers kept;
        common::ReservedNumbers reserved;
        int reservations = 0, writes = 0;
        const auto number = [&] { return reserved.numbers.at("销售订货"); };
        Posting posting;
        posting.what = "测试";
        posting.numbers = common::NumbersStep(
            kept, "T1", reserved,
            [&](bool kept_in_place) {
                if (!kept_in_place) {
                    ++reservations;
                    reserved = common::reserve_numbers_apart(db(), {"销售订货"}, {});
                }
                return reserved.ok;
            },
            [&] { return common::stored_where(db(), "销售订货", common::sql_eq(db(), "客户名称", number())); });
        posting.writes = [&] {
            ++writes;
            return rename("T1", number());
        };
        int commits = 0; // the first commits the reservation
        platform::db::set_commit_fault_hook([&] { return ++commits == 2 ? c.fault : platform::db::CommitFault::none; });
        bool refusing = true;
        platform::db::set_relink_refusal_hook([&] { return refusing; });
        EXPECT_FALSE(common::run_posting(db(), posting));
        platform::db::set_commit_fault_hook({});
        EXPECT_EQ(shown_messages(), std::vector<std::string>{common::connection_lost_message});
        EXPECT_TRUE(kept.held()) << "the numbers stay with the screen";
        // Still out of reach: the next attempt says so, and writes nothing.
        prompts.clear();
        EXPECT_FALSE(common::run_posting(db(), posting));
        EXPECT_EQ(shown_messages(), std::vector<std::string>{common::connection_lost_message});
        EXPECT_EQ(writes, 1);
        EXPECT_TRUE(kept.held());

        refusing = false;
        platform::db::set_relink_refusal_hook({});
        prompts.clear();
        EXPECT_TRUE(common::run_posting(db(), posting));
        EXPECT_EQ(reservations, 1) << "no new numbers";
        EXPECT_EQ(writes, c.then_shown ? 1 : 2);
        EXPECT_EQ(shown_messages(), c.then_shown ? std::vector<std::string>{c.then_shown} : std::vector<std::string>{});
        EXPECT_FALSE(kept.held());
        EXPECT_EQ(name_of("T1"), number());
        EXPECT_TRUE(dialogs_.empty()) << dialogs_.front();
    }
}

// A second connection holds T2 and then asks for T1, which this posting
// has locked while it waits for T2: the server ends this posting's
// transaction. It is run again from its locks (its plan and numbers once),
// after put_back, starting a fresh lock order: its first try had reached
// the highest rank.
TEST_F(PostingRunnerTest, ADeadlockVictimRunsItsLocksRecheckAndWritesAgainAfterPuttingBack) {
    if (db().engine() == platform::db::Engine::SQLite) GTEST_SKIP() << "SQLite has one writer at a time: no deadlock";
    testsupport::DeadlockPartner partner(tdb_.connection_text(),
                                         "select [ID] from [销售订货] where [销售订货单编号]='T2'",
                                         "select [ID] from [销售订货] where [销售订货单编号]='T1'");
    ASSERT_TRUE(partner.holding()) << partner.error();

    int plans = 0, numbers = 0, locks = 0, rechecks = 0, writes = 0, put_backs = 0;
    std::vector<std::string> written; // what the tries kept in memory
    Posting posting;
    posting.what = "测试";
    posting.plan = [&] { return ++plans > 0; };
    common::KeptNumbers kept;
    posting.numbers = common::NumbersStep(
        kept, {}, numbers, [&](bool) { return ++numbers > 0; }, [] { return common::CommitLookup::absent; });
    posting.locks = [&] {
        ++locks;
        return lock(LockRank::subject, "T1").ok;
    };
    posting.recheck = [&] { return ++rechecks > 0; };
    posting.writes = [&] {
        ++writes;
        written.push_back("T1");
        return rename("T1", "新名") && lock(LockRank::balance_owner, "T2").ok && rename("T2", "新名");
    };
    posting.put_back = [&] {
        ++put_backs;
        written.clear();
    };
    EXPECT_TRUE(common::run_posting(db(), posting));
    EXPECT_TRUE(partner.finish()) << partner.error();
    EXPECT_TRUE(testsupport::deadlock_logged(home + "/lib/errorlog.dat"));
    EXPECT_EQ(plans, 1);
    EXPECT_EQ(numbers, 1);
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(rechecks, 2);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(put_backs, 1);
    EXPECT_EQ(written, std::vector<std::string>{"T1"});
    EXPECT_EQ(name_of("T1"), "新名");
    EXPECT_EQ(name_of("T2"), "新名");
    EXPECT_TRUE(dialogs_.empty()) << dialogs_.front();
}

// Each lock routine takes its rank before it locks: in order it locks, and
// after a higher rank in the same posting it refuses its own as a fault of
// the posting (logged), which then writes nothing.
TEST_F(PostingRunnerTest, EveryLockRoutineRefusesARankBelowOneTaken) {
    insert("shop_num_hp", {{"商品编号", "A"}, {"分仓", "主仓"}, {"数量", "5"}});
    const common::StockKey key{"A", "主仓", {}, {}, {}};
    const std::string t1 = "select [ID] from [销售订货] where [销售订货单编号]='T1'";
    struct Case {
        const char* routine;
        LockRank above; // a rank taken before that it must refuse to follow
        const char* refused; // the name of its rank in the log
        std::function<bool()> lock;
        // Takes `above` through a routine of its own instead of lock_query:
        // the stock rows rank last, so theirs is shown taken by the lock of
        // a lower rank that must then refuse to follow them.
        std::function<bool()> lock_above = {};
    };
    common::HeldStock held;
    const std::vector<Case> cases{
        {"lock_rows", LockRank::delivery, "主记录", [&] { return lock(LockRank::subject, "T1").ok; }},
        {"lock_query", LockRank::balance_owner, "结帐单",
         [&] { return common::lock_query(db(), LockRank::checkout, t1).is_open(); }},
        {"lock_own_header", LockRank::checkout, "主记录",
         [&] {
             std::string status;
             return common::lock_own_header(db(), LockRank::subject, "销售订货", "销售订货单编号", "T1", status);
         }},
        {"lock_delivery", LockRank::stock_out, "送货单", [&] { return common::returnable::lock_delivery(db(), "D1"); }},
        {"lock_query after lock_stock_rows", LockRank::stock_rows, "往来帐户",
         [&] { return common::lock_query(db(), LockRank::balance_owner, t1).is_open(); },
         [&] {
             held = {};
             return common::lock_stock_rows(db(), {key}, held);
         }},
        {"lock_query after locked_stock_quantity", LockRank::stock_rows, "往来帐户",
         [&] { return common::lock_query(db(), LockRank::balance_owner, t1).is_open(); },
         [&] { return common::locked_stock_quantity(db(), key).has_value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        for (const bool out_of_order : {false, true}) {
            SCOPED_TRACE(out_of_order ? "after a higher rank" : "in order");
            const std::size_t logged = error_log().size();
            Posting posting;
            posting.what = "测试";
            posting.locks = [&] {
                const LockRank first = out_of_order ? c.above : LockRank::subject;
                const bool taken =
                    out_of_order && c.lock_above
                        ? c.lock_above()
                        : common::lock_query(db(), first, "select [ID] from [销售订货] where [销售订货单编号]='T2'")
                              .is_open();
                return taken && c.lock();
            };
            posting.writes = [&] { return rename("T1", "写过"); };
            EXPECT_EQ(common::run_posting(db(), posting), !out_of_order);
            const std::vector<platform::files::ErrorLogRecord> log = error_log();
            if (!out_of_order) {
                EXPECT_EQ(log.size(), logged);
                ASSERT_TRUE(rename("T1", "原名"));
                continue;
            }
            EXPECT_EQ(name_of("T1"), "原名");
            ASSERT_GT(log.size(), logged);
            EXPECT_NE(log[logged].message.find(std::string("加锁顺序错误：") + c.refused), std::string::npos)
                << log[logged].message;
        }
    }
    dialogs_.clear();
}

} // namespace
