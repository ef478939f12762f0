#include "db/installation_data.h"

#include "common/cipher.h"
#include "db/row_writer.h"
#include "db/setup_items.h"
#include "platform/maker/maintenance.h"
#include "saleslib/core/entry_table.h"

#include <cstdlib>

namespace db {

namespace {

std::string setting_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

struct Form {
    const char* name;
    const char* header;
    const char* lines;
    const char* key;
    const char* prefix;
    const char* date_column;
    const char* module_code;
};

// Every form the programs number or look up. Three keep fixed table names
// because the programs also write those tables by name.
const Form forms[] = {
    {"客户结帐", "客户结帐", "客户结帐明细", "客户结帐单编号", "JZ", "结帐日期", ""},
    {"销售订货", "销售订货", "销售订货明细", "销售订货单编号", "DH", "订货日期", "40000004"},
    {"销售送货", "销售送货", "销售送货明细", "销售送货单编号", "SH", "送货日期", ""},
    {"商品出库", "商品出库", "商品出库明细", "出库单编号", "CK", "出库日期", ""},
    {"销售退货", "销售退货", "销售退货明细", "销售退货单编号", "TH", "退货日期", ""},
    {"商品入库", "商品入库", "商品入库明细", "入库单编号", "RK", "入库日期", ""},
    {"会员赠品", "会员赠品", "会员赠品明细", "会员赠品领取单编号", "HZ", "领取日期", ""},
    {"商品赠品", "商品赠品", "商品赠品明细", "商品赠品领取单编号", "SZ", "领取日期", ""},
    {"提醒", "list_tx", "list_tx_js", "提醒编号", "TX", "提醒日期", ""},
    {"销售报价", "list_baojia", "list_baojia_grd", "销售报价单编号", "BJ", "报价日期", ""},
    {"样品送货", "样品送货", "样品送货明细", "样品送货单编号", "YP", "送货日期", ""},
    {"调拨送货", "调拨送货", "调拨送货明细", "调拨送货单编号", "DB", "送货日期", ""},
    {"客户跟踪回执", "客户跟踪回执", "", "客服跟踪号", "KF", "客服日期", ""},
    {"商品维护", "list_hpwx", "list_hpwx_grd", "维修编号", "WX", "送修日期", ""},
    {"商品质检", "商品质检", "商品质检明细", "商品质检单编号", "ZJ", "质检日期", ""},
    {"采购订货", "采购订货", "采购订货明细", "采购订货单编号", "CG", "订货日期", "40000009"},
};

const char* const objects[] = {"商品", "规格", "客户", "会员", "员工", "业务员", "联系人", "供应商"};

// Settings items with the value that behaves as a missing row would.
const std::pair<const char*, const char*> info_items[] = {
    {"企业名称", ""},      {"软件名称", ""},       {"版本号", ""},           {"打印换班小票", "0"},
    {"打印收银小票", "0"}, {"自动打开钱箱", "0"},  {"小票横打长度", "32"},   {"小票左边距", "0"},
    {"小票顶边距", "0"},   {"小票字体大小", "11"}, {"小票字体名称", "宋体"}, {"小票主标题", ""},
    {"小票尾标一", ""},    {"小票尾标二", ""},     {"小票尾标三", ""},
};

// The list columns of the checkout chooser (reprint, return, gift redemption);
// the chooser refuses a voided row through the 状态 column, so it is listed.
const char* const checkout_list_columns[] = {"客户结帐单编号", "状态",     "结帐日期", "结帐时间", "客户名称",
                                             "结帐方式",       "应收帐款", "实收帐款", "营业员"};

// A registry row for each entry of the sales library, under the entry's
// own name, with the module code its row of the entry table gives.
struct SalesModule {
    const char* entry;
    const char* code;
};
#define SALES_MODULE_ROW(entry, routine, window, caption, kept, code, menu_caption, group) {#entry, code},
const SalesModule sales_modules[] = {SALES_ENTRY_TABLE(SALES_MODULE_ROW)};
#undef SALES_MODULE_ROW

const char* const report_codes[] = {"30000041", "30000006", "30000056", "30000057", "30000020", "30000119", "30000120"};

std::string load(platform::db::Database& database) {
    RowWriter biaodan(database, "setup_biaodan",
                      {"表单名称", "库", "表", "索引", "日期字段", "是否分仓", "分仓设置名", "关键字段2", "关键字段3",
                       "模块身份证", "码头", "年", "月", "日", "流水位数", "流水", "当前获取帐号", "获取时间"});
    for (const auto& f : forms)
        biaodan.add({text(f.name), text(f.header), text(f.lines), text(f.key), text(f.date_column), text(""), text(""),
                     text(""), text(""), text(f.module_code), text(f.prefix), text("Y"), text("Y"), text("Y"), whole(6),
                     whole(1), text(""), text("")});
    if (!biaodan.flush()) return biaodan.error();

    RowWriter columns(database, "setup_biaodan_zdy", {"业务名称", "序号", "列表字段", "显示长度"});
    int order = 0;
    for (const char* c : checkout_list_columns) columns.add({text("客户结帐"), whole(++order), text(c), whole(80)});
    if (!columns.flush()) return columns.error();

    RowWriter dx(database, "system_dx", {"对象名称", "数据表"});
    for (const char* o : objects) dx.add({text(o), text(o)});
    if (!dx.flush()) return dx.error();

    RowWriter info(database, "system_info", {"项目", "项目值"});
    for (const auto& [item, value] : info_items) info.add({text(item), text(value)});
    if (!info.flush()) return info.error();
    if (Result stamped = common::stamp_schema_version(database); !stamped) return stamped.error;

    // The first warehouse, and the repair states (客户取件 means picked up).
    SetupItemWriter items(database, "SZ");
    items.add("商品分仓", main_warehouse, "ZCK");
    items.add("维修状态", "待维修", "DWX");
    items.add("维修状态", "维修中", "WXZ");
    items.add("维修状态", "已修好", "YXH");
    items.add("维修状态", "客户取件", "KHQJ");
    if (!items.flush()) return items.error();

    // A registry row for each entry of the sales library; no other module
    // library ships.
    RowWriter registry(database, "system_varentis",
                       {"模块名称", "模块身份证", "库文件名", "函数名称", "第三参数", "第四参数"});
    for (const SalesModule& m : sales_modules)
        registry.add({text(m.entry), text(m.code), text(sales_library_file), text(m.entry), text(""), text("")});
    if (!registry.flush()) return registry.error();

    RowWriter reports(database, "system_bb", {"模块身份证"});
    for (const char* code : report_codes) reports.add({text(code)});
    if (!reports.flush()) return reports.error();

    const std::string key = common::text_cipher_key();
    RowWriter accounts(database, "system_password",
                       {"登陆名", "密码", "角色策略", "编号", "帐号状态", "上次获取时间", "打印", "导出"});
    accounts.add({text(administrator_login), text(common::rc4_encrypt_hex(administrator_initial_password(), key)),
                  text(administrator_role), text("001"), text("正常"), text(""), text("是"), text("是")});
    accounts.add({text(cashier_login), text(common::rc4_encrypt_hex(cashier_initial_password(), key)),
                  text(cashier_role), text("002"), text("正常"), text(""), text("是"), text("")});
    if (!accounts.flush()) return accounts.error();

    // The cashier role may open the checkout chooser (reprint, return, gift
    // redemption) and print from it; 管理员 needs no rights rows.
    RowWriter rights(database, "guize_cl_yw", {"角色", "业务名称", "打印", "删除", "改变状态"});
    rights.add({text(cashier_role), text("客户结帐"), text("√"), text(""), text("")});
    if (!rights.flush()) return rights.error();

    RowWriter customer(database, "客户", {"客户编号", "客户名称"});
    customer.add({text(walk_in_customer_number), text(walk_in_customer_name)});
    if (!customer.flush()) return customer.error();
    return {};
}

} // namespace

std::string administrator_initial_password() { return setting_or("RETAIL_ADMIN_PASSWORD", "admin"); }
std::string cashier_initial_password() { return setting_or("RETAIL_CASHIER_PASSWORD", "1234"); }

Result load_installation_data(platform::db::Database& database) {
    return run_in_transaction(database, [&] { return load(database); });
}

} // namespace db
