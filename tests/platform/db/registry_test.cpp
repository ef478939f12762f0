/*
 * Checks that publish_connection turns an open Database's connection into a decimal handle and
 * that attach_connection lets another Database share that very connection. The tests cover shared
 * transaction state, closing one side without the other, and refusing malformed, withdrawn or dead
 * handles.
 */
#include "tests/platform/db/db_test_helpers.h"

#include <gtest/gtest.h>

namespace platform::db {
namespace {

class RegistryTest : public ::testing::Test {
protected:
    testsupport::TestDatabase tdb;
    Database& db = tdb.db();
};

TEST_F(RegistryTest, AReceiverAttachesToThePublishedConnection) {
    std::string handle = publish_connection(db);
    ASSERT_FALSE(handle.empty());
    // The handle must be decimal digits only; the refusal test's padded, signed and zero-led
    // variants depart from exactly this form.
    EXPECT_EQ(handle.find_first_not_of("0123456789"), std::string::npos) << handle;
    EXPECT_EQ(publish_connection(db), handle); // the same connection, the same id

    Database receiver;
    ASSERT_TRUE(attach_connection(handle, receiver));
    ASSERT_TRUE(receiver.is_open());
    ASSERT_TRUE(db.begin());
    // The receiver sees the publisher's begin, which a separate connection would not.
    EXPECT_TRUE(receiver.in_transaction()); // one connection, not a copy
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(receiver.query("select 1").text(1), "1");

    // A receiver that closes never closes it for the publisher.
    receiver.close();
    EXPECT_TRUE(db.query("select 1").is_open());

    Database second;
    ASSERT_TRUE(second.open(tdb.connection_text()));
    // A second connection to the same database gets its own handle, so handles name connections,
    // not connection texts.
    EXPECT_NE(publish_connection(second), handle);
    withdraw_connection(handle);
}

TEST_F(RegistryTest, RefusesWhatIsNotAPublishedOpenConnection) {
    std::string handle = publish_connection(db);
    ASSERT_FALSE(handle.empty());

    for (const std::string& bad :
         std::vector<std::string>{"", "abc", "0", "1", "-1", " " + handle, handle + " ", "+" + handle, "0" + handle,
                                  handle + "x", std::string("99999999999999999999999")}) {
        Database receiver;
        EXPECT_FALSE(attach_connection(bad, receiver)) << bad;
        EXPECT_FALSE(receiver.is_open());
    }

    Database closed;
    // A Database that was never opened publishes nothing and gets the empty string.
    EXPECT_EQ(publish_connection(closed), "");

    withdraw_connection(handle);
    Database receiver;
    EXPECT_FALSE(attach_connection(handle, receiver));

    // A connection that all its owners closed is refused, though still published.
    Database owner;
    ASSERT_TRUE(owner.open(tdb.connection_text()));
    std::string gone = publish_connection(owner);
    owner.close();
    // The handle is still registered, but attaching fails because no owner keeps the connection
    // open.
    EXPECT_FALSE(attach_connection(gone, receiver));
    EXPECT_FALSE(receiver.is_open());
}

} // namespace
} // namespace platform::db
