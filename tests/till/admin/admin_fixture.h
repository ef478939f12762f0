// A program folder with the installation data, the cashier signed in and a
// few checkouts with their money rows, for the administration routines.
#pragma once

#include "db/installation_data.h"
#include "platform/print/print_document.h"
#include "tests/common/ui/program_home.h"
#include "till/checkout/receipt.h"

#include <string>
#include <utility>
#include <vector>

namespace admin_test {

using Values = std::vector<std::pair<std::string, std::string>>;

// The receipt printer of a test: keeps what was printed.
class RecordingPrinter : public till::ReceiptDevices {
public:
    void print_receipt(const platform::print::TextDocument& receipt) override { printed.push_back(receipt); }
    void print_form(const std::string&, const std::string&, const std::string&) override {}
    std::vector<platform::print::TextDocument> printed;
};

class AdminHome : public common_windows_test::ProgramHome {
protected:
    testsupport::Content content() const override { return testsupport::Content::Installed; }
    void SetUp() override {
        ProgramHome::SetUp();
        if (HasFatalFailure()) return;
        write_user(db::cashier_login);
    }

    void insert(const std::string& table, const Values& values) {
        ASSERT_TRUE(common::db_insert(db(), table, common::sql_values(db(), table, values))) << db().last_error();
    }

    void checkout(const std::string& number, const std::string& kind, const std::string& customer,
                  const std::string& date = "2026-12-01", const std::string& time = "10:00:00",
                  const std::string& operator_name = db::cashier_login, const std::string& state = "已结帐") {
        insert("客户结帐", {{"客户结帐单编号", number},
                            {"状态", state},
                            {"结存状态", "未结存"},
                            {"结帐类型", kind},
                            {"结帐日期", date},
                            {"结帐时间", time},
                            {"客户编号", customer},
                            {"客户名称", "客户" + customer},
                            {"货单编号", "SH" + number},
                            {"发票号码", "FP" + number},
                            {"结帐方式", "现金"},
                            {"操作员", operator_name},
                            {"营业员", "张三"}});
    }

    std::string field(const std::string& table, const std::string& column, const std::string& where) {
        return common::db_read_field_where(db(), table, column, where);
    }
};

} // namespace admin_test
