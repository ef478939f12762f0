// One small trade shared by the sales library's query windows and their
// figures, on an installed program folder: two customers, two goods with
// their costs, orders, deliveries (processed, pending and a draft), a
// stock-out, a checkout with its money rows, a quality check, a production
// plan and order, and quotations. The administrator is signed in; a clerk
// of a numbering group with only the rights a test gives can sign in
// instead.
//
//   SO1 2026-03-02 K1 华联超市  G1 10 x 10 = 100, G2 5 x 4 = 20     (组码 "")
//   01SO2 2026-03-15 K2 城北商店  G1 4 x 10 = 40, never delivered     (组码 "01")
//   SO3 2026-04-01 K1 华联超市  G2 2 x 4 = 8                        (组码 "")
//   SD1 for SO1 已处理 送货 2026-03-05  G1 4 x 10 = 40, G2 5 x 4 = 20
//   SD2 for SO1 已处理 送货 2026-03-31  G1 6 x 10 = 60
//   SD3 for SO1 待处理 送货 2026-04-03  G1 1 x 10 = 10
//   01SD4 for 01SO2 未处理 送货 2026-03-20  (no lines)
//   CK1 stock-out of SD1 (待出库), JZ1 checkout of SD1 (待结帐): receivable 60, received 20
//   cost_shop: G1 6, G2 3.
#pragma once

#include "common/data_access.h"
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "saleslib/core/library_context.h"
#include "tests/support/installed_folder.h"

#include <string>
#include <vector>

namespace query_test {

using testsupport::Row;
using testsupport::Values;

inline constexpr const char* clerk_login = "小李";
inline constexpr const char* clerk_role = "销售员";
inline constexpr const char* clerk_group = "01";

struct Line {
    const char* item;
    const char* name;
    const char* quantity;
    const char* price;
    const char* amount;
};

class QueryFixture : public testsupport::InstalledFolder {
protected:
    void SetUp() override {
        set_up_folder("query-test");
        install_folder(false, "后台管理");
        if (HasFatalFailure()) return;
        // A failing statement is recorded, not shown in a dialog.
        record_error_dialogs();
        sign_in_as(db::administrator_login);
        saleslib::reset_library_context();
        load_trade();
    }

    void sign_in_as(const std::string& login) { ASSERT_TRUE(common::record_signed_in_user(db, login)); }

    // The clerk 小李 of the role 销售员 (numbering group 01 for orders and
    // deliveries), with a rights row per form: "" none, else any of
    // 打印 删除 改变状态 as "√".
    void add_clerk(const std::vector<std::pair<std::string, std::vector<std::string>>>& rights) {
        insert("system_password",
               {{"登陆名", clerk_login}, {"角色策略", clerk_role}, {"编号", "003"}, {"帐号状态", "正常"}});
        for (const char* form : {"销售订货", "销售送货"})
            insert("setup_biaodan_z_js", {{"角色策略", clerk_role}, {"业务名称", form}, {"分组号", clerk_group}});
        for (const auto& [form, granted] : rights) {
            Values row{{"角色", clerk_role}, {"业务名称", form}};
            for (const std::string& right : granted) row.emplace_back(right, "√");
            insert("guize_cl_yw", row);
        }
    }

    void order(const char* number, const char* date, const char* customer, const char* name,
               const std::vector<Line>& lines, const char* group = "", const char* status = "已确认") {
        double total = 0;
        for (const Line& l : lines) total += platform::text::to_number(l.amount);
        insert("销售订货", {{"销售订货单编号", number},
                            {"状态", status},
                            {"客户编号", customer},
                            {"客户名称", name},
                            {"订货日期", date},
                            {"交货日期", date},
                            {"订货总额", platform::text::number_text(total)},
                            {"审核状态", "未审核"},
                            {"组码", group}});
        for (const Line& l : lines) line("销售订货明细", "销售订货单编号", number, l);
    }

    void delivery(const char* number, const char* order_number, const char* status, const char* date,
                  const char* customer, const char* name, const std::vector<Line>& lines, const char* group = "") {
        double total = 0;
        for (const Line& l : lines) total += platform::text::to_number(l.amount);
        insert("销售送货", {{"销售送货单编号", number},
                            {"销售订货单编号", order_number},
                            {"状态", status},
                            {"客户编号", customer},
                            {"客户名称", name},
                            {"订货日期", "2026-03-02"},
                            {"送货日期", date},
                            {"送货总额", platform::text::number_text(total)},
                            {"审核状态", "未审核"},
                            {"组码", group}});
        for (const Line& l : lines) line("销售送货明细", "销售送货单编号", number, l);
    }

    void line(const char* table, const char* key, const char* number, const Line& l) {
        insert(table, {{key, number},
                       {"商品编号", l.item},
                       {"商品名称", l.name},
                       {"数量", l.quantity},
                       {"单位", "箱"},
                       {"单价", l.price},
                       {"金额", l.amount},
                       {"条形码", std::string("69") + l.item},
                       {"总重量", "12"}});
    }

    void load_trade() {
        insert("客户", {{"客户编号", "K1"}, {"客户名称", "华联超市"}, {"业务员", "张三"}});
        insert("客户", {{"客户编号", "K2"}, {"客户名称", "城北商店"}, {"业务员", "李四"}});
        insert("商品", {{"商品编号", "G1"}, {"商品名称", "苹果汁"}, {"单位", "箱"}, {"单价", "10"}});
        insert("商品", {{"商品编号", "G2"}, {"商品名称", "橙汁"}, {"单位", "箱"}, {"单价", "4"}});
        insert("cost_shop", {{"商品编号", "G1"}, {"商品成本", "6"}});
        insert("cost_shop", {{"商品编号", "G2"}, {"商品成本", "3"}});

        order("SO1", "2026-03-02", "K1", "华联超市",
              {{"G1", "苹果汁", "10", "10", "100"}, {"G2", "橙汁", "5", "4", "20"}});
        order("01SO2", "2026-03-15", "K2", "城北商店", {{"G1", "苹果汁", "4", "10", "40"}}, clerk_group);
        order("SO3", "2026-04-01", "K1", "华联超市", {{"G2", "橙汁", "2", "4", "8"}});

        delivery("SD1", "SO1", "已处理", "2026-03-05", "K1", "华联超市",
                 {{"G1", "苹果汁", "4", "10", "40"}, {"G2", "橙汁", "5", "4", "20"}});
        delivery("SD2", "SO1", "已处理", "2026-03-31", "K1", "华联超市", {{"G1", "苹果汁", "6", "10", "60"}});
        delivery("SD3", "SO1", "待处理", "2026-04-03", "K1", "华联超市", {{"G1", "苹果汁", "1", "10", "10"}});
        delivery("01SD4", "01SO2", "未处理", "2026-03-20", "K2", "城北商店", {}, clerk_group);

        insert("商品出库",
               {{"出库单编号", "CK1"}, {"状态", "待出库"}, {"出库日期", "2026-03-05"}, {"凭证单号", "SD1"}});
        insert("商品出库明细", {{"出库单编号", "CK1"}, {"商品编号", "G1"}, {"数量", "4"}});
        insert("客户结帐", {{"客户结帐单编号", "JZ1"},
                            {"状态", "待结帐"},
                            {"客户编号", "K1"},
                            {"客户名称", "华联超市"},
                            {"结帐日期", "2026-03-05"},
                            {"货单编号", "SD1"},
                            {"应收帐款", "60"},
                            {"实收帐款", "20"}});
        insert("客户结帐明细", {{"客户结帐单编号", "JZ1"}, {"商品编号", "G1"}, {"数量", "4"}, {"金额", "40"}});
        insert("客户结帐_skxm", {{"客户结帐单编号", "JZ1"}, {"应收款项", "销售货款"}, {"应收金额", "60"}});
        insert("客户结帐_sk", {{"客户结帐单编号", "JZ1"}, {"收款日期", "2026-03-06"}, {"收款金额", "20"}});

        insert("商品质检",
               {{"商品质检单编号", "QC1"}, {"销售订货单编号", "SO1"}, {"状态", "已质检"}, {"质检日期", "2026-03-04"}});
        insert("商品质检明细", {{"商品质检单编号", "QC1"}, {"质检项目", "外观"}, {"质检结果", "合格"}});
        insert("list_jh_hp", {{"生产计划单编号", "JH1"}, {"状态", "已下达"}});
        insert("list_jh_hp_grd", {{"生产计划单编号", "JH1"}, {"货品编号", "G1"}, {"销售订货单编号", "SO1"}});
        insert("list_zzd_hp",
               {{"生产制造单编号", "ZZ1"}, {"状态", "生产中"}, {"质检状态", "未质检"}, {"完工状态", "未完工"}});
        insert("list_zzd_hp_kz", {{"生产制造单编号", "ZZ1"}, {"销售ID", "SO1"}, {"货品编号", "G1"}});

        insert("list_baojia",
               {{"销售报价单编号", "BJ1"}, {"客户编号", "K1"}, {"报价日期", "2026-02-20"}, {"状态", "已确认"}});
        insert("list_baojia_grd", {{"销售报价单编号", "BJ1"}, {"商品编号", "G1"}, {"单价", "10"}});
        insert("cost_sale", {{"客户编号", "K1"}, {"商品编号", "G1"}, {"单价", "10"}, {"更新日期", "2026-02-20"}});
    }

    std::string stored(const std::string& table, const std::string& field, const std::string& where) {
        return common::db_read_field_where(db, table, field, where);
    }
    std::string stored_eq(const std::string& table, const std::string& field, const std::string& column,
                          const std::string& value) {
        return stored(table, field, common::sql_eq(db, column, value));
    }
};

// A date of the trade.
inline common::DateTime day(int year, int month, int day_of_month) {
    common::DateTime value;
    value.year = year;
    value.month = month;
    value.day = day_of_month;
    return value;
}

} // namespace query_test
