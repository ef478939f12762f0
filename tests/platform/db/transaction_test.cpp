#include "tests/platform/db/db_test_helpers.h"
#include "tests/support/at_once.h"

#include "platform/db/row_lock.h"
#include "platform/db/transaction.h"

#include <gtest/gtest.h>

namespace platform::db {
namespace {

using dbtest::count_rows;
using dbtest::id_column;

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.execute("create table [t] (" + id_column(db) + ", [v] varchar(20))")) << db.last_error();
    }
    testsupport::TestDatabase tdb;
    Database& db = tdb.db();
};

TEST_F(TransactionTest, RollbackLeavesNothingAndCommitKeepsEverything) {
    ASSERT_TRUE(db.begin()) << db.last_error();
    EXPECT_TRUE(db.in_transaction());
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('a')"));
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('b')"));
    EXPECT_EQ(count_rows(db, "[t]"), 2); // seen inside the transaction
    ASSERT_TRUE(db.rollback()) << db.last_error();
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(count_rows(db, "[t]"), 0);

    ASSERT_TRUE(db.begin()) << db.last_error();
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('c')"));
    ASSERT_TRUE(db.commit()) << db.last_error();
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(db.affected_rows(), 1); // the commit is not a statement of the caller's

    // Statements after the transaction are committed on their own again.
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('d')"));
    Database other;
    ASSERT_TRUE(other.open(tdb.connection_text())) << other.last_error();
    EXPECT_EQ(count_rows(other, "[t]"), 2);
}

// A failed statement inside a transaction: the rollback undoes the whole
// transaction on every engine and the connection goes on. On PostgreSQL
// the server drops the transaction at the failure (the driver keeps no
// savepoint per statement), so a commit after it keeps nothing and says so;
// elsewhere the statements that succeeded are committed.
TEST_F(TransactionTest, AFailedStatementInsideATransactionThenRolledBackLeavesNothing) {
    ASSERT_TRUE(db.begin()) << db.last_error();
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('a')"));
    EXPECT_FALSE(db.execute("insert into [no_such_table] ([v]) values ('b')"));
    EXPECT_NE(db.last_error(), "");
    EXPECT_TRUE(db.rollback()) << db.last_error();
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(count_rows(db, "[t]"), 0);

    ASSERT_TRUE(db.begin()) << db.last_error();
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('c')")) << db.last_error();
    ASSERT_TRUE(db.commit()) << db.last_error();
    EXPECT_EQ(count_rows(db, "[t]"), 1);

    const bool postgresql = db.engine() == Engine::PostgreSQL;
    ASSERT_TRUE(db.begin()) << db.last_error();
    ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('d')"));
    EXPECT_FALSE(db.query("select [nothing] from [no_such_table]").is_open());
    EXPECT_EQ(db.execute("insert into [t] ([v]) values ('e')"), !postgresql);
    EXPECT_EQ(db.commit(), !postgresql) << db.last_error();
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(count_rows(db, "[t]"), postgresql ? 1 : 3);
    EXPECT_TRUE(db.execute("insert into [t] ([v]) values ('f')")) << db.last_error();
    EXPECT_EQ(count_rows(db, "[t]"), postgresql ? 2 : 4);
}

TEST_F(TransactionTest, MisuseIsRefusedWithAReason) {
    EXPECT_FALSE(db.commit());
    EXPECT_NE(db.last_error(), "");
    EXPECT_FALSE(db.rollback());
    RecordSet outside = platform::db::RowLock::read(db, "select [v] from [t]");
    EXPECT_FALSE(outside.is_open());
    EXPECT_NE(db.last_error(), "");

    ASSERT_TRUE(db.begin());
    EXPECT_FALSE(db.begin());
    EXPECT_NE(db.last_error(), "");
    EXPECT_TRUE(db.in_transaction());
    RecordSet inside = platform::db::RowLock::read(db, "select [v] from [t] where [v]='x';  ");
    EXPECT_TRUE(inside.is_open()) << db.last_error();
    EXPECT_TRUE(db.rollback());

    Database closed;
    EXPECT_FALSE(closed.begin());
    EXPECT_FALSE(closed.in_transaction());
}

TEST_F(TransactionTest, ClosingTheLastOwnerRollsBackARunningTransaction) {
    {
        Database writer;
        ASSERT_TRUE(writer.open(tdb.connection_text()));
        ASSERT_TRUE(writer.begin());
        ASSERT_TRUE(writer.execute("insert into [t] ([v]) values ('lost')"));
    }
    EXPECT_EQ(count_rows(db, "[t]"), 0);
    // The database is not left locked.
    EXPECT_TRUE(db.execute("insert into [t] ([v]) values ('kept')")) << db.last_error();
}

// A check repeated inside a transaction sees what another connection
// committed since the transaction's first read (READ COMMITTED), so a
// re-check under a row lock is not answered from an older snapshot.
TEST_F(TransactionTest, AReadInsideATransactionSeesWhatAnotherConnectionCommitted) {
    if (db.engine() == Engine::SQLite) GTEST_SKIP() << "SQLite lets no other connection commit beside a reader";
    Database other;
    ASSERT_TRUE(other.open(tdb.connection_text())) << other.last_error();
    ASSERT_TRUE(db.begin()) << db.last_error();
    EXPECT_EQ(count_rows(db, "[t]"), 0);
    ASSERT_TRUE(other.execute("insert into [t] ([v]) values ('committed meanwhile')")) << other.last_error();
    EXPECT_EQ(count_rows(db, "[t]"), 1);
    RecordSet locked = platform::db::RowLock::read(db, "select [v] from [t]");
    ASSERT_TRUE(locked.is_open()) << db.last_error();
    locked.close();
    ASSERT_TRUE(other.execute("insert into [t] ([v]) values ('and after the lock')")) << other.last_error();
    EXPECT_EQ(count_rows(db, "[t]"), 2);
    EXPECT_TRUE(db.commit()) << db.last_error();
}

TEST_F(TransactionTest, ConcurrentReadModifyWriteLosesNoUpdate) {
    ASSERT_TRUE(db.execute("create table [counter] ([ID] integer primary key, [n] integer)"));
    ASSERT_TRUE(db.execute("insert into [counter] values (1, 0)"));
    constexpr int rounds = 100;

    auto worker = [&](Database& own, std::string* failure) {
        for (int i = 0; i < rounds; ++i) {
            if (!own.begin()) {
                *failure = "begin: " + own.last_error();
                return;
            }
            RecordSet rs = platform::db::RowLock::read(own, "select [n] from [counter] where [ID]=1");
            if (!rs.is_open() || rs.at_end()) {
                *failure = "read: " + own.last_error();
                own.rollback();
                return;
            }
            long long next = static_cast<long long>(rs.number("n")) + 1;
            if (!own.execute("update [counter] set [n]=" + own.literal(std::to_string(next)) + " where [ID]=1") ||
                !own.commit()) {
                *failure = "write: " + own.last_error();
                own.rollback();
                return;
            }
        }
    };
    std::string failures[2];
    // Both wait on the counter's row inside their first round before either
    // gets it.
    const testsupport::Overlap overlap =
        testsupport::run_overlapping(tdb.connection_text(), "select [n] from [counter] where [ID]=1", 2, [&](int n) {
            return testsupport::AtOnce{{}, [&, n](Database& own) { worker(own, &failures[n]); }};
        });
    ASSERT_EQ(overlap.failure, "");
    ASSERT_EQ(overlap.opened, 2);
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    EXPECT_EQ(db.query("select [n] from [counter] where [ID]=1").number(1), 2 * rounds);
}

TEST_F(TransactionTest, AttachedComponentsShareOneConnection) {
    Database attached;
    attached.attach(db);
    ASSERT_TRUE(attached.is_open());
    EXPECT_EQ(attached.engine(), db.engine());

    ASSERT_TRUE(db.begin());
    EXPECT_TRUE(attached.in_transaction());
    ASSERT_TRUE(attached.execute("insert into [t] ([v]) values ('shared')"));
    ASSERT_TRUE(db.rollback());
    EXPECT_FALSE(attached.in_transaction());
    EXPECT_EQ(count_rows(attached, "[t]"), 0);

    EXPECT_FALSE(attached.execute("bad statement"));
    EXPECT_EQ(db.last_error(), attached.last_error());

    // The attached component lets go; the owner's connection stays open.
    attached.close();
    EXPECT_FALSE(attached.is_open());
    EXPECT_TRUE(db.execute("insert into [t] ([v]) values ('still open')")) << db.last_error();

    // And the other way round: the owner closes, the attached one keeps it.
    attached.attach(db);
    db.close();
    EXPECT_TRUE(attached.execute("insert into [t] ([v]) values ('kept open')")) << attached.last_error();
    EXPECT_EQ(count_rows(attached, "[t]"), 2);
}

// The guard: an early return rolls back what it began; a joined transaction
// is the caller's to end, whatever the guard inside it does.
TEST_F(TransactionTest, GuardRollsBackUnlessCommittedAndLeavesAJoinedOneToTheCaller) {
    {
        Transaction guard(db);
        ASSERT_TRUE(guard.active()) << db.last_error();
        EXPECT_TRUE(guard.owns());
        ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('dropped')"));
    }
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(count_rows(db, "[t]"), 0);

    {
        Transaction guard(db);
        ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('kept')"));
        ASSERT_TRUE(guard.commit()) << db.last_error();
        EXPECT_FALSE(guard.commit()); // once
    }
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(count_rows(db, "[t]"), 1);

    ASSERT_TRUE(db.begin());
    {
        Transaction inner(db);
        ASSERT_TRUE(inner.active());
        EXPECT_FALSE(inner.owns());
        ASSERT_TRUE(db.execute("insert into [t] ([v]) values ('joined')"));
        EXPECT_TRUE(inner.commit());
        EXPECT_TRUE(db.in_transaction()); // still the caller's
    }
    {
        Transaction failed_inner(db);
        failed_inner.rollback(); // does not end the caller's transaction
    }
    EXPECT_TRUE(db.in_transaction());
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(count_rows(db, "[t]"), 1);

    Database closed;
    Transaction refused(closed);
    EXPECT_FALSE(refused.active());
    EXPECT_FALSE(refused.commit());
}

} // namespace
} // namespace platform::db
