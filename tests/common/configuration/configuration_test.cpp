#include "common/configuration.h"

#include "platform/db/database.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::TestDatabase;

class ConfigurationTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        common::refresh_configuration();
        for (const char* table : {"system_info", "form_rows"}) {
            ASSERT_TRUE(db().execute(std::string("create table ") + table + " (" +
                                     testsupport::id_column_declaration(db().engine()) +
                                     ", [项目] varchar(40), [项目值] varchar(200))"))
                << db().last_error();
        }
        ASSERT_TRUE(db().execute("insert into form_rows ([项目],[项目值]) values ('表','sales_order')"));
        ASSERT_TRUE(other.open(tdb.connection_text())) << other.last_error();
    }
    void TearDown() override {
        common::refresh_configuration();
        ProgramTest::TearDown();
    }

    platform::db::Database& db() { return tdb.db(); }
    std::string kept_value() {
        return common::configuration_field(db(), "select [项目值] from form_rows where [项目]='表'", "项目值");
    }

    TestDatabase tdb;
    platform::db::Database other; // another program changing the configuration
};

// A read is sent once per session; another program's change is seen after a
// sign-in (refresh) or once the version stamp it bumped is noticed.
TEST_F(ConfigurationTest, AReadIsKeptUntilASignInOrAChangedStamp) {
    EXPECT_EQ(kept_value(), "sales_order");
    const long long sent = db().statement_count();
    EXPECT_EQ(kept_value(), "sales_order");
    EXPECT_EQ(db().statement_count(), sent) << "the kept read went to the database again";

    ASSERT_TRUE(other.execute("update form_rows set [项目值]='sales_order_2' where [项目]='表'"));
    EXPECT_EQ(kept_value(), "sales_order");

    // The heartbeat's first look only learns the stamp; an unchanged stamp refreshes nothing.
    common::refresh_configuration_if_changed(db());
    EXPECT_FALSE(common::refresh_configuration_if_changed(db()));
    EXPECT_EQ(kept_value(), "sales_order");

    // The first bump makes the stamp's row, later ones count it up.
    ASSERT_TRUE(common::bump_configuration_version(other));
    EXPECT_EQ(common::read_configuration_version(other), "1");
    EXPECT_TRUE(common::refresh_configuration_if_changed(db()));
    EXPECT_EQ(kept_value(), "sales_order_2");

    ASSERT_TRUE(other.execute("update form_rows set [项目值]='sales_order_3' where [项目]='表'"));
    ASSERT_TRUE(common::bump_configuration_version(other));
    EXPECT_EQ(common::read_configuration_version(other), "2");
    EXPECT_TRUE(common::refresh_configuration_if_changed(db()));
    EXPECT_EQ(kept_value(), "sales_order_3");

    // A sign-in drops what was kept as well.
    ASSERT_TRUE(other.execute("update form_rows set [项目值]='sales_order_4' where [项目]='表'"));
    common::refresh_configuration();
    EXPECT_EQ(kept_value(), "sales_order_4");
}

// A read that failed is not kept: once the table is there it is read.
TEST_F(ConfigurationTest, AFailedReadIsNotKept) {
    const std::string statement = "select [项目值] from later_rows";
    EXPECT_FALSE(common::configuration_query(db(), statement).is_open());
    ASSERT_TRUE(db().execute("create table later_rows ([项目值] varchar(20))"));
    ASSERT_TRUE(db().execute("insert into later_rows ([项目值]) values ('x')"));
    EXPECT_EQ(common::configuration_field(db(), statement, "项目值"), "x");
}

} // namespace
