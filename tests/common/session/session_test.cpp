/*
 * Tests the operator-session rules against a test database that has the schema.
 * check_operator_session either lets an account in, marking it online for this machine with a
 * fresh last-seen stamp, or ends the program. run_session_heartbeat repeats that check, but is put
 * off while a PostingGuard is open, and mark_offline_here gives the account up. The state lives in
 * two tables: system_password holds the account state and the enciphered last-seen stamp, and
 * system_user_zt holds the online flag and the enciphered holder machine. The helpers read and
 * write both tables in that same cipher form, the machine is chosen through RETAIL_MACHINE_ID, and
 * a refusal shows up as ProgramEnded after one untyped message.
 */
#include "common/cipher.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/numbering.h"
#include "common/program.h"
#include "common/session.h"
#include "db/schema.h"
#include "platform/files/error_log_file.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using common::DateTime;
using platform::db::Database;
using platform::ui::ProgramEnded;

// The expected refusal text has the login spelled out inside it, so a change to this login means a
// change to online_message as well.
const std::string login = "clerk1";
const std::string locked_message = "对不起，您的帐号已被锁定，谢谢！";
const std::string online_message = "对不起，您的帐号[clerk1]已在线，不能重复登录，谢谢！";

using testsupport::EnvSetting;

// Members are built in declaration order, and that order matters: db binds to test_db, which must
// already exist, and prompter_scope takes prompts, which must be declared above it. While
// end_throws is alive, ending the program throws ProgramEnded instead of exiting, so a refusal can
// be caught and its message checked.
class SessionTest : public testsupport::ProgramTest {
protected:
    testsupport::TestDatabase test_db;
    Database& db = test_db.db();
    EnvSetting home{"RETAIL_HOME"};
    EnvSetting machine{"RETAIL_MACHINE_ID"};
    platform::ui::ScriptedPrompter prompts;
    platform::ui::PrompterScope prompter_scope{prompts};
    platform::ui::EndProgramThrows end_throws;

    void SetUp() override {
        // RETAIL_HOME is pointed at the database's folder, so the lib/ files written below are the
        // ones the session code looks up.
        home.set(test_db.folder());
        std::filesystem::create_directories(test_db.folder() + "/lib");
        ASSERT_TRUE(platform::files::create_error_log(test_db.folder() + "/lib/errorlog.dat"));
        common::UserInfoRecord user;
        user.store_name = "本店";
        user.login_name = login;
        user.role = "收银员";
        ASSERT_TRUE(common::write_current_user(test_db.folder() + "/lib/userinfo.dat", user));
        // This title is the caption that expect_only_message expects on untyped messages.
        common::set_module_message_title("收银台");
        const std::string filled = testsupport::fill_test_database(test_db, testsupport::Content::Schema);
        ASSERT_TRUE(filled.empty()) << filled;
        // Every test starts as till-A; the tests that need two machines switch with be_machine
        // before each call.
        be_machine("till-A");
    }

    void be_machine(const std::string& name) { machine.set(name); }

    void run(const std::string& statement) {
        ASSERT_TRUE(db.execute(statement)) << statement << ": " << db.last_error();
    }
    std::string lit(const std::string& value) { return db.literal(value); }
    std::string key() { return common::text_cipher_key(); }

    void add_account(const std::string& state) {
        // The account row gets the given state, and the tests show that only the exact text "正常"
        // lets the account in.
        run("insert into system_password ([登陆名],[编号],[帐号状态]) values (" + lit(login) + ",'007'," + lit(state) +
            ")");
    }

    // Stamps are built and compared against the database server's clock rather than the local one,
    // because that clock is what the session code stamps with.
    DateTime server_now() {
        const std::optional<DateTime> now = common::query_server_time(db);
        if (!now) throw std::runtime_error("the server's clock cannot be read");
        return *now;
    }

    // The stamp is stored in the same form the session code reads: the plain date-time text,
    // enciphered with the text key and written as hex.
    void set_last_seen_text(const std::string& plain) {
        run("update system_password set [上次获取时间]=" + lit(common::rc4_encrypt_hex(plain, key())) +
            " where [登陆名]=" + lit(login));
    }
    void set_last_seen_minutes_ago(int minutes) {
        // For example, minutes = 5 gives the server time moved back by 300 seconds.
        set_last_seen_text(common::datetime_text(common::add_seconds(server_now(), -60LL * minutes)));
    }
    // Returns the raw cipher text, so a test can compare it before and after a call to show that
    // nothing was written.
    std::string last_seen_stored() {
        auto records = db.query("select [上次获取时间] from system_password where [登陆名]=" + lit(login));
        records.first();
        return records.text(1);
    }
    std::optional<DateTime> last_seen() {
        // This is empty when the decrypted text is not a date-time, for instance after the stamp
        // was set to "gestern".
        return common::parse_datetime(common::rc4_decrypt_hex(last_seen_stored(), key()));
    }

    // The refusal of an account held elsewhere: where, and when that machine
    // was last seen.
    std::string online_message_of(const std::string& holder) {
        // When the stored stamp cannot be read back, the expected message shows "?" in place of
        // the time.
        const std::optional<DateTime> seen = last_seen();
        return online_message + "\r\n登录位置：" + holder + "\r\n最近在线时间：" +
               (seen ? common::datetime_text(*seen) : std::string("?"));
    }

    void add_session_row(const std::string& online, const std::string& holder) {
        // The holder machine is enciphered with the same key as the stamp, so only_session_row can
        // decipher it back into a name.
        run("insert into system_user_zt ([帐号],[是否在线],[备注]) values (" + lit(login) + "," + lit(online) + "," +
            lit(common::rc4_encrypt_hex(holder, key())) + ")");
    }

    struct SessionRow {
        std::string online, holder;
    };
    // Every system_user_zt row of the account; the test fails unless there is
    // exactly one.
    SessionRow only_session_row() {
        // The loop keeps the last row it sees but counts all of them, so a duplicated session row
        // fails the count check instead of going unnoticed.
        auto records = db.query("select [是否在线],[备注] from system_user_zt where [帐号]=" + lit(login));
        SessionRow row;
        int count = 0;
        for (bool more = records.first(); more; more = records.next()) {
            ++count;
            row = {records.text(1), common::rc4_decrypt_hex(records.text(2), key())};
        }
        EXPECT_EQ(count, 1);
        return row;
    }
    int session_row_count() {
        // This counts the rows of all accounts, not only this login's.
        auto records = db.query("select count(*) from system_user_zt");
        records.first();
        return static_cast<int>(records.number(1));
    }

    // Runs the check and expects it to end the program with the fatal code
    // after exactly this untyped message.
    void expect_refused(const std::string& message) {
        // If the check returns at all, the test fails. Either way, the message is checked after
        // the try block, so a missing or wrong prompt is reported even when the program did not
        // end.
        try {
            common::check_operator_session(db, login);
            ADD_FAILURE() << "the check let the account in";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.code, platform::ui::exit_fatal);
        }
        expect_only_message(message);
    }

    void expect_only_message(const std::string& message) {
        const auto messages = prompts.messages();
        // ASSERT, rather than EXPECT, so that messages[0] is never read from an empty list.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, message);
        // Untyped: the information icon and the program title.
        EXPECT_EQ(messages[0].icon, platform::ui::MessageIcon::Information);
        EXPECT_EQ(messages[0].caption, "收银台");
    }
};

// before and after bracket the call, so the written stamp must fall between two readings of the
// server clock.
TEST_F(SessionTest, FreeAccountIsMarkedOnlineForThisMachineWithAFreshStamp) {
    add_account("正常");
    const DateTime before = server_now();
    common::check_operator_session(db, login);
    const DateTime after = server_now();

    EXPECT_TRUE(prompts.shown().empty());
    const SessionRow row = only_session_row();
    EXPECT_EQ(row.online, "Y");
    EXPECT_EQ(row.holder, "till-A");
    const std::optional<DateTime> stamp = last_seen();
    ASSERT_TRUE(stamp) << "stored: " << last_seen_stored();
    // A non-negative gap from before to the stamp means the stamp is not older than the call.
    EXPECT_GE(common::seconds_between(before, *stamp), 0);
    EXPECT_GE(common::seconds_between(*stamp, after), 0);
}

TEST_F(SessionTest, SameMachineIsLetInAgainAndRefreshesOnlyTheStamp) {
    add_account("正常");
    add_session_row("Y", "till-A");
    // The same machine was seen one minute ago; it is let in again, and only the stamp moves
    // forward.
    set_last_seen_minutes_ago(1);
    const DateTime before = server_now();

    common::check_operator_session(db, login);

    EXPECT_TRUE(prompts.shown().empty());
    const SessionRow row = only_session_row();
    EXPECT_EQ(row.online, "Y");
    EXPECT_EQ(row.holder, "till-A");
    ASSERT_TRUE(last_seen());
    EXPECT_GE(common::seconds_between(before, *last_seen()), 0);
}

TEST_F(SessionTest, OtherMachineIsRefusedWhileTheHolderWasSeenAtMostSixMinutesAgo) {
    add_account("正常");
    add_session_row("Y", "till-B");
    // Five minutes is inside the six-minute hold, so till-B still owns the account and till-A is
    // refused.
    set_last_seen_minutes_ago(5);
    const std::string stamp_before = last_seen_stored();

    expect_refused(online_message_of("till-B"));

    // Nothing is written for a refused machine.
    EXPECT_EQ(last_seen_stored(), stamp_before);
    EXPECT_EQ(only_session_row().holder, "till-B");
}

// The six-minute rule at its edge: a holder seen just under six minutes ago
// still holds the account; just over, another machine takes it over. (A
// few seconds either side, so the statements' own time never moves a case
// across the edge.)
TEST_F(SessionTest, SixMinutesIsTheEdgeBetweenHeldAndStale) {
    // The cases are 355 and 365 seconds ago: five seconds either side of the 360-second edge.
    const struct {
        long long seconds_ago;
        bool refused;
    } cases[] = {{6 * 60 - 5, true}, {6 * 60 + 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds_ago);
        // The loop shares one database, so each case clears both tables and the recorded prompts
        // before building its own state.
        run("delete from system_password");
        run("delete from system_user_zt");
        prompts.clear();
        add_account("正常");
        add_session_row("Y", "till-B");
        set_last_seen_text(common::datetime_text(common::add_seconds(server_now(), -c.seconds_ago)));
        if (c.refused) {
            expect_refused(online_message_of("till-B"));
            EXPECT_EQ(only_session_row().holder, "till-B");
        } else {
            common::check_operator_session(db, login);
            EXPECT_TRUE(prompts.shown().empty());
            EXPECT_EQ(only_session_row().holder, "till-A");
        }
    }
}

TEST_F(SessionTest, OtherMachineTakesAStaleAccountOver) {
    struct Case {
        const char* name;
        std::function<void()> age;
    };
    // A holder seen too long ago counts as stale, and so does a stamp that cannot be read at all;
    // in every such case till-A takes the account over.
    const Case cases[] = {
        {"seen 7 minutes ago", [this] { set_last_seen_minutes_ago(7); }},
        {"seen a day ago", [this] { set_last_seen_minutes_ago(24 * 60); }},
        {"stamp is no date-time", [this] { set_last_seen_text("gestern"); }},
        {"stamp is not even cipher text",
         [this] { run("update system_password set [上次获取时间]='zz' where [登陆名]=" + lit(login)); }},
        {"no stamp at all", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("delete from system_password");
        run("delete from system_user_zt");
        prompts.clear();
        add_account("正常");
        add_session_row("Y", "till-B");
        c.age();
        const DateTime before = server_now();

        common::check_operator_session(db, login);

        EXPECT_TRUE(prompts.shown().empty());
        const SessionRow row = only_session_row();
        EXPECT_EQ(row.online, "Y");
        EXPECT_EQ(row.holder, "till-A");
        ASSERT_TRUE(last_seen());
        EXPECT_GE(common::seconds_between(before, *last_seen()), 0);
    }
}

TEST_F(SessionTest, LockedOrMissingAccountIsRefusedAndNothingIsWritten) {
    // The states are a locked account, an empty state, "正常" with a trailing space (so the match
    // must be exact), and no account row at all. Each is refused with the locked message.
    for (const char* state : {"停用", "", "正常 ", "missing"}) {
        SCOPED_TRACE(state);
        run("delete from system_password");
        prompts.clear();
        if (std::string(state) != "missing") add_account(state);

        expect_refused(locked_message);
        // A refused account leaves system_user_zt empty: no session row is made for it.
        EXPECT_EQ(session_row_count(), 0);
    }
}

TEST_F(SessionTest, OfflineRowIsUpdatedNotDuplicated) {
    add_account("正常");
    // An offline row held by another machine is taken over in place, so the table still has one
    // row.
    add_session_row("N", "till-B");

    common::check_operator_session(db, login);

    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(session_row_count(), 1);
    const SessionRow row = only_session_row();
    EXPECT_EQ(row.online, "Y");
    EXPECT_EQ(row.holder, "till-A");
    EXPECT_TRUE(last_seen());
}

TEST_F(SessionTest, LoginWithQuoteIsKeptAsAValue) {
    // A login is a value: it must not break out of the statements.
    const std::string odd = "o'brien";
    // The insert gives no [编号], so this also shows that the check does not need that column.
    run("insert into system_password ([登陆名],[帐号状态]) values (" + lit(odd) + ",'正常')");
    common::check_operator_session(db, odd);
    // The online row can be found by the quoted login, which means the check wrote the login as a
    // value.
    auto records = db.query("select [是否在线] from system_user_zt where [帐号]=" + lit(odd));
    ASSERT_TRUE(records.first());
    EXPECT_EQ(records.text(1), "Y");
}

// Two tills on one account: the second is refused while the first beats,
// takes over once the first has been silent for more than six minutes, and
// the first then ends itself at its next beat.
TEST_F(SessionTest, TakeOverEndsTheFirstTillAtItsNextHeartbeat) {
    add_account("正常");
    be_machine("till-A");
    // The first beat marks till-A online and returns true.
    EXPECT_TRUE(common::run_session_heartbeat(db));

    be_machine("till-B");
    // A second machine is refused while till-A's stamp is fresh, and the message names till-A as
    // the holder.
    expect_refused(online_message_of("till-A"));
    prompts.clear();

    set_last_seen_minutes_ago(7);   // till A has been silent
    // Once till-A's stamp is seven minutes old, till-B takes the account over and becomes the
    // holder.
    common::check_operator_session(db, login);
    EXPECT_EQ(only_session_row().holder, "till-B");

    be_machine("till-A");
    // till-A's next beat finds till-B holding the account and ends the program, naming till-B.
    try {
        common::run_session_heartbeat(db);
        ADD_FAILURE() << "the first till kept running";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.code, platform::ui::exit_fatal);
    }
    expect_only_message(online_message_of("till-B"));
}

// A till that ends normally gives its account up; a mark another machine
// holds is left alone.
TEST_F(SessionTest, ANormalExitClearsOnlyThisMachinesOnlineMark) {
    // Clearing only touches a mark this machine holds: till-A's own mark becomes "N", and till-B's
    // mark is left at "Y".
    const struct {
        const char* holder;
        const char* online_after;
    } cases[] = {{"till-A", "N"}, {"till-B", "Y"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        run("delete from system_user_zt");
        add_session_row("Y", c.holder);
        common::mark_offline_here(db, login);
        const SessionRow row = only_session_row();
        EXPECT_EQ(row.online, c.online_after);
        EXPECT_EQ(row.holder, c.holder);
    }
    // Another machine may sign in at once, though this one was seen just now.
    add_account("正常");
    // The stamp is only one minute old, so the offline flag, not the stamp's age, is what lets
    // till-B in at once.
    set_last_seen_minutes_ago(1);
    run("delete from system_user_zt");
    add_session_row("Y", "till-A");
    common::mark_offline_here(db, login);
    be_machine("till-B");
    common::check_operator_session(db, login);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(only_session_row().holder, "till-B");
}

// ---- the heartbeat and the posting guard

TEST_F(SessionTest, HeartbeatWaitsForThePostingToEnd) {
    add_account("正常");
    common::check_operator_session(db, login);
    // The account is locked after sign-in, so the next session check must refuse it.
    run("update system_password set [帐号状态]='停用'");   // locked during the day

    try {
        common::PostingGuard outer;
        {
            common::PostingGuard inner;
            EXPECT_TRUE(common::posting_in_progress());
            // While a posting is open, the beat does not run the check. It returns false and
            // leaves the check pending.
            EXPECT_FALSE(common::run_session_heartbeat(db));
            EXPECT_TRUE(common::session_check_pending());
        }
        // The inner guard's end is not the posting's end.
        EXPECT_TRUE(prompts.shown().empty());
        // The inner guard has closed but the outer one is still open, so the check stays pending
        // and nothing is shown.
        EXPECT_TRUE(common::session_check_pending());
    } catch (const ProgramEnded& ended) {
        // The outer guard's end runs the pending check, which ends the program, so ProgramEnded is
        // thrown as that guard goes out of scope.
        EXPECT_EQ(ended.code, platform::ui::exit_fatal);
    }
    // After the refusal, both the posting flag and the pending flag are cleared.
    expect_only_message(locked_message);
    EXPECT_FALSE(common::posting_in_progress());
    EXPECT_FALSE(common::session_check_pending());
}

TEST_F(SessionTest, HeartbeatWithoutPostingRunsAtOnceAndAGuardWithoutBeatRunsNothing) {
    add_account("正常");
    // With no posting open, the beat runs the check at once and marks this machine online.
    EXPECT_TRUE(common::run_session_heartbeat(db));
    EXPECT_EQ(only_session_row().holder, "till-A");
    { common::PostingGuard guard; }
    EXPECT_FALSE(common::session_check_pending());

    run("update system_password set [帐号状态]='停用'");
    // A locked account on a beat outside a posting ends the program straight away.
    EXPECT_THROW(common::run_session_heartbeat(db), ProgramEnded);
    expect_only_message(locked_message);
}

// A heartbeat that cannot read the database (here its tables are gone, as
// good as a server that went away) decides nothing: the till goes on, and
// the next beat that can read checks again.
TEST_F(SessionTest, AHeartbeatThatCannotReadTheDatabaseEndsNothing) {
    add_account("正常");
    EXPECT_TRUE(common::check_operator_session(db, login));
    // Renaming the table makes every read of the account fail.
    run("alter table system_password rename to system_password_away");
    // A beat that cannot read counts as passed: it returns true, shows nothing and ends nothing.
    EXPECT_TRUE(common::run_session_heartbeat(db));
    // A direct check that cannot read returns false without a message.
    EXPECT_FALSE(common::check_operator_session(db, login));
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(only_session_row().holder, "till-A");

    run("alter table system_password_away rename to system_password");
    run("update system_password set [帐号状态]='停用'");
    // Once the table is back, the next beat reads the locked state and ends the program.
    EXPECT_THROW(common::run_session_heartbeat(db), ProgramEnded);
    expect_only_message(locked_message);
}

TEST_F(SessionTest, PostingLeftByAnExceptionKeepsTheHeartbeatForLater) {
    add_account("正常");
    common::check_operator_session(db, login);
    run("update system_password set [帐号状态]='停用'");

    // The guard unwinds because of an exception. The deferred check is not run on that path, so
    // the exception reaches the caller unchanged.
    EXPECT_THROW(
        {
            common::PostingGuard guard;
            common::run_session_heartbeat(db);
            throw std::runtime_error("posting failed");
        },
        std::runtime_error);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(common::session_check_pending());

    // The next posting's end runs it.
    EXPECT_THROW({ common::PostingGuard guard; }, ProgramEnded);
    expect_only_message(locked_message);
    EXPECT_FALSE(common::session_check_pending());
}

// ---- machine identity

TEST_F(SessionTest, MachineIdentityIsStableAndNeverLoopback) {
    // With the variable unset, the identity is worked out from the machine itself. It must be
    // non-empty, the same on each call, and not a loopback address.
    machine.unset();
    const std::string identity = common::machine_identity();
    EXPECT_FALSE(identity.empty());
    EXPECT_EQ(identity, common::machine_identity());
    EXPECT_NE(identity.rfind("127.", 0), 0u) << identity;
    EXPECT_NE(identity, "::1");

    // Once set, RETAIL_MACHINE_ID is taken as the identity just as it is.
    machine.set("kasse-7");
    EXPECT_EQ(common::machine_identity(), "kasse-7");
}

} // namespace
