// The start of the back office and its system commands: the single-instance
// check before the login, the exit path with its questions, log-off, help,
// the administrator rule on backup and initialisation, and this machine's
// session going offline.
#include "backoffice_folder.h"

#include "backoffice/shell/start.h"
#include "backoffice/shell/system_commands.h"
#include "backoffice/shell/ui/backoffice_program.h"
#include "backoffice/shell/ui/main_window.h"
#include "common/cipher.h"
#include "common/data_files.h"
#include "common/schema.h"
#include "common/session.h"
#include "platform/files/ini_file.h"
#include "platform/files/instance_lock.h"
#include "platform/files/program_folder.h"
#include "tests/support/other_schema_version.h"

#include <fstream>

namespace {

using namespace backoffice;
using platform::ui::ProgramEnded;
using platform::ui::PromptKind;

// Fixture that counts how often the chat client is ended. SetUp installs a counting ender on top
// of the back-office folder. TearDown empties every hook the tests install.
class SystemCommands : public backofficetest::BackofficeFolder {
protected:
    // Raised by each call of the installed chat ender. Tests compare it with the number of times
    // the exit path or the window should have ended the chat client.
    int chat_ends = 0;

    void SetUp() override {
        BackofficeFolder::SetUp();
        set_chat_ender([this] { ++chat_ends; });
    }
    // Empties the chat ender, restarter and shell opener, and releases the single-instance lock,
    // before the folder's own teardown. Then no hook that captures this fixture outlives it, and
    // the next test starts as a first copy.
    void TearDown() override {
        set_chat_ender({});
        set_restarter({});
        set_shell_opener({});
        release_single_instance();
        BackofficeFolder::TearDown();
    }

    // What was asked or called, in order: questions by their text, the
    // maker's commands as "pick:" + name, messages as "msg:" + text.
    std::vector<std::string> seen() const {
        std::vector<std::string> out;
        // Picks show their caption and messages their text. Anything else is a question, shown by
        // its bare text. Example: an OK on the backup question and the backup window give
        // {backup_question, "pick:数据备份恢复"}.
        for (const platform::ui::Shown& shown : prompts.shown()) {
            if (shown.kind == PromptKind::Pick) out.push_back("pick:" + shown.caption);
            else if (shown.kind == PromptKind::Message) out.push_back("msg:" + shown.text);
            else out.push_back(shown.text);
        }
        return out;
    }

    // Reads 是否在线 from the system_user_zt row whose 帐号 is the login. The tests expect "Y" or "N".
    std::string online(const std::string& login) {
        return common::db_read_field_eq(db, "system_user_zt", "是否在线", "帐号", login);
    }
};

TEST_F(SystemCommands, ASecondCopyIsRefusedBeforeAnyLogin) {
    // Holding the lock under instance_lock_name stands for a copy that is already running.
    platform::files::InstanceLock first;
    ASSERT_TRUE(first.try_acquire(instance_lock_name));
    // The cashier becomes the running copy's operator in the current-user file. The refused copy
    // must leave it there.
    sign_in(db::cashier_login); // the running copy's operator
    login_as = db::administrator_login;

    // Counts calls of the main loop handed to start_backoffice. Zero shows the main window's loop
    // never ran.
    int loops = 0;
    try {
        // A refused start throws ProgramEnded. Reaching FAIL means start_backoffice returned
        // instead.
        start_backoffice([&] { return ++loops; });
        FAIL() << "the second copy went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.code, platform::ui::exit_user_stop);
    }
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{already_running_text}));
    EXPECT_EQ(login_calls, 0);
    EXPECT_EQ(loops, 0);
    // The running copy's operator is still the one in the file.
    EXPECT_EQ(common::read_current_user(), db::cashier_login);

    // Once the first copy is gone, a copy starts, signs in and opens.
    first.release();
    // The loop answers ++loops + 40, so 0 + 1 + 40 = 41. Seeing 41 shows the loop ran once and
    // that start_backoffice returns the loop's result.
    EXPECT_EQ(start_backoffice([&] { return ++loops + 40; }), 41);
    EXPECT_EQ(login_calls, 1);
    EXPECT_TRUE(holds_single_instance());
    EXPECT_EQ(common::read_current_user(), db::administrator_login);
}

// With an empty login_as the login is shown once. start_backoffice then returns 0 without entering
// the loop.
TEST_F(SystemCommands, NobodySigningInEndsWithoutAWindow) {
    login_as.clear();
    int loops = 0;
    EXPECT_EQ(start_backoffice([&] { return ++loops; }), 0);
    EXPECT_EQ(login_calls, 1);
    EXPECT_EQ(loops, 0);
}

// A database whose tables are of another version than the back office's:
// it says what to do and stops (exit code 1) before the main window.
TEST_F(SystemCommands, TablesOfAnotherVersionStopTheBackOfficeWithWhatToDo) {
    // Each case stores a schema version unlike the back office's. It expects exit_fatal and that
    // case's own message, and nothing more.
    for (const testsupport::OtherSchemaVersion& c : testsupport::other_schema_versions()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::store_schema_version(db, c)) << db.last_error();
        // Cleared each round, so shown_messages holds only this case's message.
        prompts.clear();
        int loops = 0;
        try {
            start_backoffice([&] { return ++loops; });
            ADD_FAILURE() << "the back office went on";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.code, platform::ui::exit_fatal);
        }
        EXPECT_EQ(shown_messages(), std::vector<std::string>{c.said});
        EXPECT_EQ(loops, 0);
        // Released each round so the next round's start does not find the lock taken.
        release_single_instance();
    }
}

// Walks every mix of the nobackwin setting, the backup answer and the exit answer. "Y" skips the
// backup question, so it has 2 rounds. "y" and "" each have 4. That makes 10 rounds in all.
TEST_F(SystemCommands, TheExitPathAsksWhatItShould) {
    sign_in(db::administrator_login);
    // The varentisset/nobackwin key in this file decides whether the exit path asks the backup
    // question first.
    const std::string sysset = platform::files::program_path("sysset.ini");
    for (const char* nobackwin : {"Y", "y", ""}) {
        for (bool backup : {true, false}) {
            // Without the question the backup answer plays no part.
            if (std::string(nobackwin) == "Y" && !backup) continue;
            for (bool leave : {true, false}) {
                const std::string label = std::string("nobackwin=") + nobackwin +
                                          " backup=" + (backup ? "OK" : "cancel") +
                                          " exit=" + (leave ? "OK" : "cancel");
                ASSERT_TRUE(platform::files::ini_write(sysset, "varentisset", "nobackwin", nobackwin));
                // Puts the administrator back online before each round. An earlier confirmed exit
                // set the session to "N", and a cancelled exit here must leave "Y".
                common::check_operator_session(db, db::administrator_login);
                // Reinstalled each round because the chat client ends only once per installed
                // ender. Each confirmed exit can then count exactly 1.
                set_chat_ender([this] { ++chat_ends; });
                chat_ends = 0;
                prompts.clear();
                std::vector<std::string> expected;
                const bool asks_backup = std::string(nobackwin) != "Y";
                if (asks_backup) {
                    expected.push_back(backup_question);
                    // Answers are queued in the order the questions are asked: backup question,
                    // then backup window, then exit question.
                    backup ? prompts.answer_ok() : prompts.answer_cancel();
                    if (backup) {
                        expected.push_back("pick:数据备份恢复");
                        // An empty pick closes the backup window without choosing anything.
                        prompts.answer_pick("");
                    }
                }
                expected.push_back(exit_question);
                leave ? prompts.answer_ok() : prompts.answer_cancel();

                EXPECT_EQ(exit_backoffice(host()), leave) << label;
                EXPECT_EQ(seen(), expected) << label;
                EXPECT_EQ(online(db::administrator_login), leave ? "N" : "Y") << label;
                EXPECT_EQ(chat_ends, leave ? 1 : 0) << label;
                // Zero left over shows every queued answer was asked for, so no question was
                // skipped.
                EXPECT_EQ(prompts.pending(), 0u) << label;
            }
        }
    }
}

TEST_F(SystemCommands, BackupAndInitialisationAreForAdministratorsOnEveryPath) {
    // An accountant whose role is granted the administration module counts as allowed, like the
    // administrator. The cashier has no such grant.
    add_account("王会计", "会计");
    grant("会计", administration_module);
    const struct {
        std::string login;
        bool allowed;
    } cases[] = {{db::administrator_login, true}, {"王会计", true}, {db::cashier_login, false}};
    for (const auto& c : cases) {
        sign_in(c.login);
        prompts.clear();
        std::vector<std::string> expected;
        if (c.allowed) {
            // One pick each, for the backup window and the initialisation window.
            prompts.answer_pick("").answer_pick("");
            expected = {"pick:数据备份恢复", "pick:系统数据初始化"};
        } else {
            // A refused operator gets the no-right message from each command instead of its
            // window.
            expected = {std::string("msg:") + no_right_text, std::string("msg:") + no_right_text};
        }
        open_backup_restore(host());
        initialise_system_data(host());
        // The exit question's way to the backup: offered only to those who may.
        if (c.allowed) {
            prompts.answer_ok().answer_pick("");
            expected.push_back(backup_question);
            expected.push_back("pick:数据备份恢复");
        }
        // Cancelling the exit keeps the operator in and makes exit_backoffice return false for the
        // next account.
        prompts.answer_cancel();
        expected.push_back(exit_question);
        EXPECT_FALSE(exit_backoffice(host()));
        EXPECT_EQ(seen(), expected) << c.login;
    }
}

TEST_F(SystemCommands, OnlyThisMachinesSessionGoesOffline) {
    sign_in(db::administrator_login);
    common::check_operator_session(db, db::administrator_login);
    // Another machine took the account over.
    ASSERT_TRUE(
        common::db_update(db, "system_user_zt",
                          common::sql_assign(db, "system_user_zt",
                                             {{"备注", common::rc4_encrypt_hex("till-7", common::text_cipher_key())}}),
                          common::sql_eq(db, "帐号", db::administrator_login)));
    set_session_offline(db);
    EXPECT_EQ(online(db::administrator_login), "Y");

    // The cashier's session is opened from this machine, so going offline turns it to "N".
    common::check_operator_session(db, "收银员");
    sign_in("收银员");
    set_session_offline(db);
    EXPECT_EQ(online("收银员"), "N");
}

TEST_F(SystemCommands, LogOffSetsTheSessionOfflineBeforeTheRestart) {
    sign_in(db::administrator_login);
    common::check_operator_session(db, db::administrator_login);
    std::vector<std::string> online_at_restart;
    // Records the online flag at the moment of the restart. The session must already be "N" by
    // then.
    set_restarter([&] {
        online_at_restart.push_back(online(db::administrator_login));
        return true;
    });
    // A cancelled log-off never calls the restarter and leaves the session "Y".
    prompts.answer_cancel();
    EXPECT_FALSE(log_off(host()));
    EXPECT_TRUE(online_at_restart.empty());
    EXPECT_EQ(online(db::administrator_login), "Y");

    prompts.answer_ok();
    EXPECT_TRUE(log_off(host()));
    EXPECT_EQ(online_at_restart, (std::vector<std::string>{"N"}));
    // Both log-offs ask the same question, the cancelled one included.
    EXPECT_EQ(seen(), (std::vector<std::string>{log_off_question, log_off_question}));
}

TEST_F(SystemCommands, ALogOffWhoseRestartFailsSaysSoAndKeepsTheOperatorOn) {
    sign_in(db::administrator_login);
    common::check_operator_session(db, db::administrator_login);
    // A restarter that fails makes log_off return false and say so. The session stays "Y", since
    // the operator goes on working.
    set_restarter([] { return false; });
    prompts.answer_ok();
    EXPECT_FALSE(log_off(host()));
    EXPECT_EQ(seen(), (std::vector<std::string>{log_off_question, std::string("msg:") + restart_failed_text}));
    EXPECT_EQ(online(db::administrator_login), "Y");
}

TEST_F(SystemCommands, TheChatClientEndsOnce) {
    // The first call ends the client and returns true. The second finds it already ended and
    // returns false.
    EXPECT_TRUE(end_chat_client());
    EXPECT_FALSE(end_chat_client());
    EXPECT_EQ(chat_ends, 1);

    // The exit path and the window's destruction together end it once.
    set_chat_ender([this] { ++chat_ends; });
    sign_in(db::administrator_login);
    BackofficeMainWindow* window = open_backoffice_main_window();
    // Cancel answers the backup question; OK answers the exit question.
    prompts.answer_cancel().answer_ok();
    EXPECT_TRUE(window->confirmExit());
    delete window;
    EXPECT_EQ(chat_ends, 2);
}

TEST_F(SystemCommands, HelpOpensTheHelpFileOrSaysItIsMissing) {
    std::vector<std::string> opened;
    // Records each target instead of opening it. Every open counts as a success.
    set_shell_opener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    // With no help/helpme.htm the help command shows an error-icon message and opens nothing.
    show_help_file();
    ASSERT_EQ(shown_messages(), (std::vector<std::string>{no_help_text}));
    EXPECT_EQ(prompts.messages().front().icon, platform::ui::MessageIcon::Error);
    EXPECT_TRUE(opened.empty());

    // Once the help file exists, help opens it and the maker's home page follows, in that order.
    std::filesystem::create_directories(folder + "/help");
    std::ofstream(folder + "/help/helpme.htm") << "<html></html>";
    show_help_file();
    open_maker_home_page();
    EXPECT_EQ(opened, (std::vector<std::string>{platform::files::program_path("help/helpme.htm"), maker_home_page()}));
}

} // namespace
