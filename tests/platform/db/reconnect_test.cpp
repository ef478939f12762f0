// The component when its link to the server goes away: a MariaDB server of
// this program's own is stopped and started again under open components.
// And SQLite's wait for another writer's lock.
#include "platform/db/database.h"
#include "platform/db/held_file_wait.h"
#include "tests/platform/db/db_test_helpers.h"
#include "tests/support/private_server.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace platform::db {
namespace {

using dbtest::count_rows;

class LostLink : public testsupport::WithPrivateMariaDB, public ::testing::Test {
protected:
    void SetUp() override {
        tdb = std::make_unique<testsupport::TestDatabase>();
        ASSERT_TRUE(db().execute("create table [t] ([v] varchar(20))")) << db().last_error();
    }
    void TearDown() override {
        // The test database is dropped through the server.
        ASSERT_TRUE(server().start());
        tdb.reset();
    }
    Database& db() { return tdb->db(); }
    // Rows of [t] seen through a connection of its own.
    long long stored() {
        Database other;
        EXPECT_TRUE(other.open(tdb->connection_text())) << other.last_error();
        return count_rows(other, "[t]");
    }

    std::unique_ptr<testsupport::TestDatabase> tdb;
};

TEST_F(LostLink, ReadsAndTransactionsAfterARestartRunOnANewLink) {
    ASSERT_TRUE(db().execute("insert into [t] ([v]) values ('a')"));
    Database window;
    window.attach(db());
    const std::string handle = publish_connection(db());

    ASSERT_TRUE(server().restart());
    EXPECT_EQ(count_rows(db(), "[t]"), 1) << db().last_error();
    EXPECT_EQ(db().last_error(), "");
    // Whoever shares the connection shares the new link.
    EXPECT_EQ(count_rows(window, "[t]"), 1) << window.last_error();
    Database receiver;
    ASSERT_TRUE(attach_connection(handle, receiver));
    EXPECT_EQ(count_rows(receiver, "[t]"), 1) << receiver.last_error();

    // A transaction begun after a restart does not pay for it.
    ASSERT_TRUE(server().restart());
    ASSERT_TRUE(db().begin()) << db().last_error();
    ASSERT_TRUE(db().execute("insert into [t] ([v]) values ('b')")) << db().last_error();
    ASSERT_TRUE(db().commit()) << db().last_error();
    EXPECT_EQ(stored(), 2);
    withdraw_connection(handle);
}

TEST_F(LostLink, WhileTheServerIsDownEveryStatementFailsAndTheComponentStaysOpen) {
    ASSERT_TRUE(server().stop());
    EXPECT_FALSE(db().query("select count(*) from [t]").is_open());
    EXPECT_NE(db().last_error(), "");
    EXPECT_FALSE(db().execute("insert into [t] ([v]) values ('a')"));
    EXPECT_FALSE(db().begin());
    EXPECT_FALSE(db().in_transaction());
    EXPECT_TRUE(db().is_open());

    ASSERT_TRUE(server().start());
    EXPECT_TRUE(db().execute("insert into [t] ([v]) values ('b')")) << db().last_error();
    EXPECT_EQ(stored(), 1);
}

// A write may or may not have been done by a server whose link broke under
// it, so it is not sent again: it fails, and the next statement connects.
TEST_F(LostLink, AWriteThatMeetsALostLinkFailsAndTheNextRunsOnANewOne) {
    ASSERT_TRUE(server().restart());
    EXPECT_FALSE(db().execute("insert into [t] ([v]) values ('a')"));
    EXPECT_NE(db().last_error(), "");
    EXPECT_TRUE(db().is_open());
    EXPECT_TRUE(db().execute("insert into [t] ([v]) values ('b')")) << db().last_error();
    EXPECT_EQ(db().affected_rows(), 1);
    EXPECT_EQ(stored(), 1);
}

// The work of a transaction whose link broke is gone with the link: every
// later statement in it fails (even once the server is back), a commit
// fails, a rollback succeeds, and the next transaction runs on a new link.
TEST_F(LostLink, ATransactionWhoseLinkBrokeFailsAndTheNextOneWorks) {
    for (const bool end_with_commit : {true, false}) {
        SCOPED_TRACE(end_with_commit ? "ended with a commit" : "ended with a rollback");
        ASSERT_TRUE(db().begin()) << db().last_error();
        ASSERT_TRUE(db().execute("insert into [t] ([v]) values ('a')")) << db().last_error();
        ASSERT_TRUE(server().restart());
        EXPECT_FALSE(db().execute("insert into [t] ([v]) values ('b')"));
        EXPECT_TRUE(db().in_transaction());
        EXPECT_FALSE(db().query("select count(*) from [t]").is_open());
        EXPECT_NE(db().last_error().find("lost"), std::string::npos) << db().last_error();
        if (end_with_commit) {
            EXPECT_FALSE(db().commit());
            EXPECT_NE(db().last_error(), "");
        } else {
            EXPECT_TRUE(db().rollback()) << db().last_error();
        }
        EXPECT_FALSE(db().in_transaction());
        EXPECT_EQ(stored(), 0);
    }
    ASSERT_TRUE(db().begin()) << db().last_error();
    ASSERT_TRUE(db().execute("insert into [t] ([v]) values ('c')")) << db().last_error();
    ASSERT_TRUE(db().commit()) << db().last_error();
    EXPECT_EQ(stored(), 1);
}

// ---- SQLite: another writer's lock -------------------------------------------------

class SqliteLock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(holder.open(text)) << holder.last_error();
        ASSERT_TRUE(holder.execute("create table [t] ([v] varchar(20))")) << holder.last_error();
        // A text without Timeout, as an installation writes it.
        ASSERT_TRUE(writer.open(text)) << writer.last_error();
        ASSERT_TRUE(holder.begin()) << holder.last_error();
        ASSERT_TRUE(holder.execute("insert into [t] ([v]) values ('held')"));
    }
    void TearDown() override { testsupport::remove_tree(folder); }

    // Ends the holder's transaction with `end` on a thread of its own, as
    // another till would, once this program has begun to wait for the held
    // file (a wait begun since `before`), or once `done` says the waiting
    // side is over without having waited: the wait is seen, not guessed
    // with a pause.
    std::thread end_once_waited_for(long long before, const std::atomic<bool>& done,
                                    std::function<bool(Database&)> end) {
        return std::thread([this, before, &done, end = std::move(end)] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (held_file_waits_begun() == before && !done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(end(holder)) << holder.last_error();
        });
    }

    std::string folder = testsupport::make_temp_folder();
    std::string text = "DRIVER={SQLite3};Database=" + folder + "/shop.db;";
    Database holder, writer;
};

TEST_F(SqliteLock, AWriterWaitsForAnotherWritersTransaction) {
    std::atomic<bool> done{false};
    const long long before = held_file_waits_begun();
    std::thread other_till = end_once_waited_for(before, done, [](Database& held) { return held.commit(); });
    EXPECT_TRUE(writer.execute("insert into [t] ([v]) values ('waited')")) << writer.last_error();
    done = true;
    other_till.join();
    EXPECT_GT(held_file_waits_begun(), before) << "the writer did not wait";
    EXPECT_EQ(count_rows(writer, "[t]"), 2);
}

// The driver's own default is minutes of a till that looks hung; the
// component's timeout gives up after seconds and says why. The wait is
// the one set, once: the driver would wait it once in SQLite's busy
// handler and once more in a retry loop of its own.
TEST_F(SqliteLock, ALockHeldOnIsReportedAfterSomeSeconds) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(writer.execute("insert into [t] ([v]) values ('late')"));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(writer.last_error().find("locked"), std::string::npos) << writer.last_error();
    EXPECT_GE(waited, std::chrono::milliseconds(sqlite_busy_timeout_ms));
    EXPECT_LT(waited, std::chrono::milliseconds(2 * sqlite_busy_timeout_ms)) << "waited twice";
    EXPECT_TRUE(holder.rollback());
    EXPECT_TRUE(writer.execute("insert into [t] ([v]) values ('after')")) << writer.last_error();
}

// A pay sends many statements before it gives up on a held file: under one
// HeldFileWait they wait once between them (a write, a second write and a
// begin met the held file), outside it each waits on its own, and a free
// file is not waited for at all. Counted, not timed.
TEST_F(SqliteLock, StatementsUnderOneHeldFileWaitWaitOnce) {
    Database quick;
    ASSERT_TRUE(quick.open(text + "Timeout=200;")) << quick.last_error();
    const long long before = held_file_waits_begun();
    {
        const HeldFileWait once(quick);
        EXPECT_FALSE(quick.execute("insert into [t] ([v]) values ('first')"));
        EXPECT_NE(quick.last_error().find("locked"), std::string::npos) << quick.last_error();
        EXPECT_FALSE(quick.execute("insert into [t] ([v]) values ('second')"));
        EXPECT_FALSE(quick.begin());
        EXPECT_EQ(held_file_waits_begun() - before, 1);
    }
    EXPECT_FALSE(quick.execute("insert into [t] ([v]) values ('alone')"));
    EXPECT_EQ(held_file_waits_begun() - before, 2) << "a statement outside the scope waits on its own";
    EXPECT_TRUE(holder.rollback());
    {
        const HeldFileWait once(quick);
        EXPECT_TRUE(quick.execute("insert into [t] ([v]) values ('free')")) << quick.last_error();
    }
    EXPECT_EQ(held_file_waits_begun() - before, 2) << "a free file is not waited for";
    EXPECT_EQ(count_rows(quick, "[t]"), 1);
}

// While another connection holds the file whole (as in its commit), SQLite
// refuses reads too; the catalogue's (a table's columns, whether it exists)
// then waits for the file as a statement does, where it failed at once and
// a table that exists was taken for missing.
TEST_F(SqliteLock, TheCatalogueWaitsForAFileHeldWhole) {
    EXPECT_TRUE(holder.rollback());
    Database reader;
    ASSERT_TRUE(reader.open(text)) << reader.last_error();
    const auto commit_statement = [](Database& held) { return held.execute("COMMIT"); };
    ASSERT_TRUE(holder.execute("BEGIN EXCLUSIVE")) << holder.last_error();
    std::atomic<bool> done{false};
    std::thread other_till = end_once_waited_for(held_file_waits_begun(), done, commit_statement);
    EXPECT_TRUE(reader.table_exists("t")) << reader.last_error();
    done = true;
    other_till.join();
    ASSERT_TRUE(holder.execute("BEGIN EXCLUSIVE")) << holder.last_error();
    std::atomic<bool> done_again{false};
    std::thread again = end_once_waited_for(held_file_waits_begun(), done_again, commit_statement);
    EXPECT_EQ(reader.column_names("t"), std::vector<std::string>{"v"}) << reader.last_error();
    done_again = true;
    again.join();
}

} // namespace
} // namespace platform::db
