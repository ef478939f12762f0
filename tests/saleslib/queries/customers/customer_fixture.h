// The small trade of the query windows with what the salesperson and
// customer windows add: the salesperson 张三 (who may sign in) with K1 and
// K3, 李四 with K2; orders and deliveries in and around March 2026 in every
// state; a second checkout; the customers' prices and their quotations.
//
//   张三's orders in March: SO1 120 已确认, SO4 50 未确认, SO5 30 已处理
//   张三's deliveries: SD1 60 and SD2 60 已处理 (delivered 03-05 and 03-31),
//     SD3 10 待处理, SD5 30 已确认 ordered 02-27 delivered 03-01,
//     SD6 25 已处理 ordered 03-02 delivered 04-01
//   checkouts of 张三: JZ1 (03-05) receivable 60 received 20;
//     JZ2 (03-31) receivable 100 payable 20 received 50 paid 10; JZ3 of 李四
//   cost_sale: K1 G1 10 (2/kg), K1 G2 1x12 4, K2 G1 9
//   quotations: BJ1 K1 已确认 G1 10; BJ2 K1 未确认 G1 10, G2 1x12 4,
//     G2 1x24 4; BJ3 K2 已确认 G1 9
#pragma once

#include "tests/saleslib/queries/query_fixture.h"

namespace customer_test {

inline constexpr const char* salesperson = "张三";

class CustomerFixture : public query_test::QueryFixture {
protected:
    void SetUp() override {
        QueryFixture::SetUp();
        if (HasFatalFailure()) return;
        insert("system_password",
               {{"登陆名", salesperson}, {"角色策略", "管理员"}, {"编号", "005"}, {"帐号状态", "正常"}});
        for (const char* name : {"张三", "李四"}) insert("setup_sz", {{"类型", "业务员"}, {"项目", name}});
        insert("客户", {{"客户编号", "K3"}, {"客户名称", "东门便利店"}, {"业务员", salesperson}, {"电话1", "555-3"}});
        run("update 客户 set [电话1]='555-1',[联系人1]='王经理',[传真1]='555-9' where [客户编号]='K1'");

        run("update 销售订货 set [业务员]='张三' where [客户编号]='K1'");
        run("update 销售订货 set [业务员]='李四' where [客户编号]='K2'");
        order("SO4", "2026-03-20", "K1", "华联超市", {{"G1", "苹果汁", "5", "10", "50"}}, "", "未确认");
        order("SO5", "2026-03-25", "K1", "华联超市", {{"G2", "橙汁", "5", "6", "30"}}, "", "已处理");
        run("update 销售订货 set [业务员]='张三' where [销售订货单编号] in ('SO4','SO5')");

        delivery("SD5", "SO5", "已确认", "2026-03-01", "K1", "华联超市", {{"G2", "橙汁", "5", "6", "30"}});
        delivery("SD6", "SO1", "已处理", "2026-04-01", "K1", "华联超市", {{"G1", "苹果汁", "2.5", "10", "25"}});
        run("update 销售送货 set [订货日期]='2026-02-27' where [销售送货单编号]='SD5'");
        run("update 销售送货 set [业务员]='张三' where [客户编号]='K1'");
        run("update 销售送货 set [业务员]='李四' where [客户编号]='K2'");

        run("update 客户结帐 set [业务员]='张三' where [客户结帐单编号]='JZ1'");
        insert("客户结帐", {{"客户结帐单编号", "JZ2"},
                            {"状态", "已结帐"},
                            {"客户编号", "K1"},
                            {"客户名称", "华联超市"},
                            {"结帐日期", "2026-03-31"},
                            {"货单编号", "SD2"},
                            {"应收帐款", "100"},
                            {"应付帐款", "20"},
                            {"实收帐款", "50"},
                            {"实付帐款", "10"},
                            {"业务员", salesperson}});
        insert("客户结帐_tk", {{"客户结帐单编号", "JZ2"}, {"付款日期", "2026-03-31"}, {"付款金额", "10"}});
        insert("客户结帐", {{"客户结帐单编号", "JZ3"},
                            {"状态", "已结帐"},
                            {"客户编号", "K2"},
                            {"结帐日期", "2026-03-10"},
                            {"应收帐款", "40"},
                            {"实收帐款", "40"},
                            {"业务员", "李四"}});

        run("update cost_sale set [单价/kg]=2 where [客户编号]='K1'");
        insert(
            "cost_sale",
            {{"客户编号", "K1"}, {"商品编号", "G2"}, {"包装规格", "1x12"}, {"单价", "4"}, {"更新日期", "2026-03-10"}});
        insert("cost_sale", {{"客户编号", "K2"}, {"商品编号", "G1"}, {"单价", "9"}, {"更新日期", "2026-03-10"}});
        insert("list_baojia",
               {{"销售报价单编号", "BJ2"}, {"客户编号", "K1"}, {"报价日期", "2026-03-01"}, {"状态", "未确认"}});
        insert("list_baojia_grd", {{"销售报价单编号", "BJ2"}, {"商品编号", "G1"}, {"单价", "10"}});
        insert("list_baojia_grd", {{"销售报价单编号", "BJ2"}, {"商品编号", "G2"}, {"包装规格", "1x12"}, {"单价", "4"}});
        insert("list_baojia_grd", {{"销售报价单编号", "BJ2"}, {"商品编号", "G2"}, {"包装规格", "1x24"}, {"单价", "4"}});
        insert("list_baojia",
               {{"销售报价单编号", "BJ3"}, {"客户编号", "K2"}, {"报价日期", "2026-03-02"}, {"状态", "已确认"}});
        insert("list_baojia_grd", {{"销售报价单编号", "BJ3"}, {"商品编号", "G1"}, {"单价", "9"}});
    }

    // A stored price as a number ("" for none).
    std::string price(const char* customer, const char* item, const char* spec = "", const char* column = "单价") {
        const std::string stored_text =
            stored("cost_sale", column,
                   common::sql_eq(db, "客户编号", customer) + " and " + common::sql_eq(db, "商品编号", item) + " and " +
                       common::sql_eq(db, "包装规格", spec));
        return stored_text.empty() ? stored_text : platform::text::number_text(platform::text::to_number(stored_text));
    }
    std::string quoted(const char* quotation, const char* item, const char* spec = "") {
        return platform::text::number_text(platform::text::to_number(
            stored("list_baojia_grd", "单价",
                   common::sql_eq(db, "销售报价单编号", quotation) + " and " + common::sql_eq(db, "商品编号", item) +
                       " and " + common::sql_eq(db, "包装规格", spec))));
    }
    long long id_of(const std::string& table, const std::string& where) {
        return platform::text::to_integer(stored(table, "ID", where));
    }
};

} // namespace customer_test
