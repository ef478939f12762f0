// A program folder over a fresh database with the installation data, a few
// customer checkouts of every kind and a few goods, for the chooser
// routines and windows.
#pragma once

#include "common/choosers.h"
#include "common/datetime.h"
#include "db/installation_data.h"
#include "platform/ui/list_view.h"
#include "tests/common/ui/program_home.h"

#include <map>
#include <string>
#include <vector>

namespace chooser_test {

using common_windows_test::ProgramHome;
using Values = std::vector<std::pair<std::string, std::string>>;

// Installed data plus a warehouse account, the cashier as current user, seven checkouts and four
// goods, shared by the chooser tests.
class ChooserHome : public ProgramHome {
protected:
    testsupport::Content content() const override { return testsupport::Content::Installed; }
    void SetUp() override {
        ProgramHome::SetUp();
        // Stops when the base setup failed, so no rows are added to a missing database.
        if (HasFatalFailure()) return;
        // The 仓库管理 role is the one the chooser tests expect to lack the right to choose.
        add_account("仓管", "1", "仓库管理");
        write_user(db::cashier_login);

        const std::string today = common::sql_date_text(common::now_local());
        // Ten days back, so JZ004 falls outside a today-only search but inside a widened one.
        const std::string earlier = common::sql_date_text(common::add_days(common::now_local(), -10));
        // The checkouts differ in state, kind, date, customer and warehouse. JZ005 and JZ006 name
        // customers that differ only in "%_'" against "X", so a search must take wildcards and
        // quotes as text.
        checkout("JZ001", "已结帐", "销售商品", today, "阳光幼儿园", "SH001", "主仓库");
        checkout("JZ002", "已结帐", "销售退货", today, "阳光幼儿园", "TH001", "主仓库");
        checkout("JZ003", "待结帐", "销售商品", today, "阳光幼儿园", "SH003", "主仓库");
        checkout("JZ004", "已结帐", "销售商品", earlier, "新华书店", "SH004", "主仓库");
        checkout("JZ005", "已结帐", "销售商品", today, "百分之50%_折'扣店", "SH005", "门店仓");
        checkout("JZ006", "已结帐", "销售商品", today, "百分之50X折扣店", "SH006", "门店仓");
        checkout("JZ007", "已作废", "销售商品", today, "阳光幼儿园", "SH007", "主仓库");

        insert("商品", {{"商品编号", "010101"}, {"商品名称", "惠民矿泉水"}, {"单位", "瓶"}, {"单价", "1.50"}});
        insert("商品", {{"商品编号", "010102"}, {"商品名称", "惠民可乐"}, {"单位", "罐"}, {"单价", "3.00"}});
        // 990001 and 990002 differ in the same way, "%_" against "XX", for the goods pick list.
        insert("商品", {{"商品编号", "990001"}, {"商品名称", "百分百%_果汁"}, {"单位", "瓶"}, {"单价", "8.00"}});
        insert("商品", {{"商品编号", "990002"}, {"商品名称", "百分百XX果汁"}, {"单位", "瓶"}, {"单价", "8.00"}});
    }

    void insert(const std::string& table, const Values& values) {
        ASSERT_TRUE(common::db_insert(db(), table, common::sql_values(db(), table, values))) << db().last_error();
    }

    void checkout(const std::string& number, const std::string& state, const std::string& kind, const std::string& date,
                  const std::string& customer, const std::string& document, const std::string& warehouse) {
        // Every checkout has the same amount and payment way; only the parameters tell them apart.
        insert("客户结帐", {{"客户结帐单编号", number},
                            {"状态", state},
                            {"结帐类型", kind},
                            {"结帐日期", date},
                            {"客户名称", customer},
                            {"货单编号", document},
                            {"分仓", warehouse},
                            {"应收帐款", "12.50"},
                            {"结帐方式", "现金"}});
    }

    // Chooser answers begin with this ID, so tests build the expected answer from it.
    std::string id_of(const std::string& number) {
        return common::db_read_field_eq(db(), "客户结帐", "ID", "客户结帐单编号", number);
    }

    // The checkout numbers a list shows, top to bottom.
    static std::vector<std::string> numbers(const platform::ui::ListModel& list) {
        std::vector<std::string> out;
        for (int row = 0; row < list.row_count(); ++row) out.push_back(list.cell(row, "客户结帐单编号"));
        return out;
    }

    std::vector<std::string> message_texts() {
        std::vector<std::string> out;
        // Only the text of each message the prompter showed, in order.
        for (const auto& shown : prompter_.messages()) out.push_back(shown.text);
        return out;
    }
};

} // namespace chooser_test
