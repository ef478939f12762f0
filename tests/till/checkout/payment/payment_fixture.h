// The shared installed till (tests/support/installed_till_fixture.h) for the payment
// rules and windows: the windows connect their own components through its
// lib/Connect.dat, and their SQL-error boxes go to the prompter like every
// other box. Members are written with their stored-value balance.
#pragma once

#include "common/connection.h"
#include "common/data_access.h"
#include "tests/support/installed_till_fixture.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <filesystem>
#include <string>

namespace till_payment_test {

using platform::db::Database;
using platform::ui::MessageIcon;

class PaymentFixture : public testsupport::InstalledTillFixture {
protected:
    bool records_error_dialogs() const override { return false; }

    void SetUp() override {
        InstalledTillFixture::SetUp();
        if (HasFatalFailure()) return;
        set_receipt_setting("0");
    }

    void add_member(const std::string& number, const std::string& balance) {
        const std::string table = common::object_table_name(db, "会员");
        ASSERT_TRUE(common::db_insert(
            db, table,
            common::sql_values(
                db, table,
                {{"会员编号", number}, {"会员名称", "会员" + number}, {"会员状态", "正常"}, {"帐户金额", balance}})))
            << db.last_error();
    }

    // The receipt item 打印收银小票 (0: the receipt box starts ticked), loaded
    // as the till loads it at start-up.
    void set_receipt_setting(const std::string& value) {
        const std::string where = common::sql_eq(db, "项目", "打印收银小票");
        if (common::db_exists(db, "system_info", where)) {
            ASSERT_TRUE(common::db_update(db, "system_info", common::sql_assign(db, "system_info", {{"项目值", value}}),
                                          where));
        } else {
            ASSERT_TRUE(common::db_insert(
                db, "system_info",
                common::sql_values(db, "system_info", {{"项目", "打印收银小票"}, {"项目值", value}})));
        }
        till::load_receipt_settings(db);
        ASSERT_EQ(till::receipt_settings().打印收银小票, std::stoi(value));
    }

    // Points lib/Connect.dat at a driver that does not exist.
    void break_connection() {
        std::filesystem::remove(home + "/lib/Connect.dat");
        common::ConnectionSettings broken;
        broken.database = "DRIVER={No Such Driver};Database=/nowhere;";
        broken.kind = "4";
        ASSERT_TRUE(common::write_connection_file(home + "/lib/Connect.dat", broken));
    }
};

} // namespace till_payment_test
