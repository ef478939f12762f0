/*
 * Opens back-office modules registered in system_varentis, each a library entry point called with
 * the host window and connection. A module row is looked up by name and code. The operator's role
 * must be 管理员 or 默认权限, or have a matching row in system_soft_limit. load_module_entry then
 * resolves the library path and calls the entry, logging and showing a message for each failure.
 * The openers differ in the name checked for rights and the third argument passed. The sales menu
 * is built from what installed libraries declare, while two fixed tables list other menus.
 */
#include "backoffice/shell/modules.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/role.h"
#include "platform/db/database.h"
#include "platform/modules/module_loader.h"

#include <filesystem>
#include <map>
#include <set>

namespace backoffice {

namespace {

using common::sql_eq;
using platform::db::Database;

constexpr const char* administrator = "管理员";
constexpr const char* default_rights = "默认权限";

// Logs the text with its detail in brackets when there is one, and shows only the text to the
// user.
void report_failure(const std::string& text, const std::string& detail) {
    common::log_error(detail.empty() ? text : text + " (" + detail + ")");
    common::show_message(text, common::message_error, true);
}

} // namespace

// Returns nullopt when no row matches both the name and the code.
std::optional<ModuleRegistryRow> read_module_row(Database& db, const std::string& module_name,
                                                 const std::string& module_code) {
    platform::db::RecordSet records =
        db.query("select * from system_varentis where " + sql_eq(db, "模块名称", module_name) + " and " +
                 sql_eq(db, "模块身份证", module_code));
    std::optional<ModuleRegistryRow> row;
    for (records.first(); !records.at_end(); records.next()) {
        // Each row overwrites the one before: the last one wins.
        row = ModuleRegistryRow{records.text("模块名称"), records.text("模块身份证"), records.text("库文件名"),
                                records.text("函数名称"), records.text("第三参数"),   records.text("第四参数")};
    }
    records.close();
    return row;
}

bool check_module_access(Database& db, const std::string& login_name, const std::string& module_name,
                         const std::string& role) {
    // An empty role means none was given, so the login's role is read from the database.
    const std::string effective = role.empty() ? common::login_role(db, login_name) : role;
    // These two roles open every module without a rights row.
    if (effective == administrator || effective == default_rights) return true;
    // Any other role needs a row naming both itself and the module.
    return common::db_exists(db, "system_soft_limit",
                             sql_eq(db, "角色策略", effective) + " and " + sql_eq(db, "模块名称", module_name));
}

bool operator_may_open(Database& db, const std::string& module_name) {
    // 管理员 is let through before the login name is read; any other role, even an empty one, goes to
    // check_module_access with the current user's name.
    const std::string role = common::current_user_role(db, true);
    if (role == administrator) return true;
    return check_module_access(db, common::read_current_user(), module_name, role);
}

// Each failure is logged, shown to the user and returned as its own LaunchResult; only ran means
// the entry was called.
LaunchResult load_module_entry(const ModuleHost& host, const std::string& module_name, const std::string& module_code,
                               const std::optional<std::string>& third, const std::optional<std::string>& fourth) {
    const std::optional<ModuleRegistryRow> row = read_module_row(*host.db, module_name, module_code);
    if (!row) {
        report_failure(unregistered_text + module_name + " (" + module_code + ")", {});
        return LaunchResult::no_row;
    }
    // nullopt means the registered file name cannot be turned into a path.
    const std::optional<std::string> path = platform::modules::module_library_path(row->库文件名);
    if (!path) {
        report_failure(bad_library_name_text + row->库文件名, "module " + module_name + " " + module_code);
        return LaunchResult::bad_library_name;
    }
    // third and fourth, when given, replace the registry's 第三参数 and 第四参数.
    const platform::modules::CallOutcome outcome =
        platform::modules::call_module_entry(*path, row->函数名称, host.window, host.connection,
                                             third.value_or(row->第三参数), fourth.value_or(row->第四参数));
    switch (outcome.status) {
    case platform::modules::call_ran: return LaunchResult::ran;
    case platform::modules::call_missing_file:
        report_failure(missing_library_text + row->库文件名, outcome.detail);
        return LaunchResult::missing_library;
    case platform::modules::call_load_failed:
        report_failure(library_not_loaded_text + row->库文件名, outcome.detail);
        return LaunchResult::load_failed;
    // Any other status is reported as an entry the library does not declare.
    default:
        report_failure(entry_not_declared_text + row->函数名称, outcome.detail);
        return LaunchResult::entry_not_declared;
    }
}

namespace {

// The one rule of every opener, whatever the module's kind: the module
// opens only for an operator whose role has it.
bool allowed_or_told(const ModuleHost& host, const std::string& module_name) {
    if (operator_may_open(*host.db, module_name)) return true;
    common::show_message(no_right_text, common::message_warning, true);
    return false;
}

} // namespace

void open_module_with_rights(const ModuleHost& host, const std::string& module_name, const std::string& module_code) {
    // The LaunchResult is dropped because each failure has already been shown.
    if (allowed_or_told(host, module_name)) load_module_entry(host, module_name, module_code);
}

void open_report_module(const ModuleHost& host, const std::string& module_name, const std::string& module_code) {
    if (!allowed_or_told(host, module_name)) return;
    // The report's ID in system_bb, found by the module code, goes as the third argument; the
    // fourth still comes from the registry.
    const std::string report_id =
        common::db_read_field_where(*host.db, "system_bb", "ID", sql_eq(*host.db, "模块身份证", module_code));
    load_module_entry(host, module_name, module_code, report_id);
}

// module_name is unused: the rights and the registry row are both looked up under the form name
// from setup_biaodan, which is also passed as the third argument.
void open_document_module(const ModuleHost& host, const std::string& module_name, const std::string& module_code) {
    (void)module_name;
    // The window is the form's module, whichever menu leads there: its
    // right is the one the form's own menu item checks.
    const std::string form_name =
        common::db_read_field_where(*host.db, "setup_biaodan", "表单名称", sql_eq(*host.db, "模块身份证", module_code));
    if (allowed_or_told(host, form_name)) load_module_entry(host, form_name, module_code, form_name);
}

// Keeps only those declared items whose entry is a registered module name registered to that same
// library file.
std::vector<SalesMenuItem> installed_sales_menu(Database& db) {
    // The last row of each module name, as read_module_row takes it.
    std::map<std::string, std::pair<std::string, std::string>> rows; // name -> code, library path
    std::set<std::string> libraries;
    platform::db::RecordSet records = db.query("select * from system_varentis");
    for (records.first(); !records.at_end(); records.next()) {
        const std::optional<std::string> path = platform::modules::module_library_path(records.text("库文件名"));
        // A file name that cannot be made into a path leaves an empty string, which the next loop
        // drops.
        rows[records.text("模块名称")] = {records.text("模块身份证"), path.value_or("")};
    }
    records.close();
    for (const auto& [name, row] : rows) {
        std::error_code error;
        // The error_code overload reports a missing or unreadable path as false instead of
        // throwing; the set then holds each existing file once, in path order.
        if (!row.second.empty() && std::filesystem::is_regular_file(row.second, error)) libraries.insert(row.second);
    }

    std::vector<SalesMenuItem> items;
    for (const std::string& library : libraries) {
        const std::optional<std::vector<platform::modules::MenuItem>> menu = platform::modules::declared_menu(library);
        if (!menu) continue;
        // A library's items open a new group when earlier libraries already added items.
        bool group_break = !items.empty();
        for (const platform::modules::MenuItem& item : *menu) {
            // A group start pending on a skipped item carries over to the next kept item.
            group_break = group_break || item.starts_group;
            const auto row = rows.find(item.entry);
            if (row == rows.end() || row->second.second != library) continue;
            // There is never a break before the very first item, even when that item starts a
            // group.
            items.push_back({item.caption, item.entry, row->second.first, group_break && !items.empty()});
            group_break = false;
        }
    }
    return items;
}

// Built once; separator rows leave both trailing strings empty, as do the rows whose opener takes
// none.
const std::vector<MenuItem>& data_setup_menu() {
    static const std::vector<MenuItem> items = {
        {"商品管理", Opener::with_rights, "商品", "20000051"},
        {"赠品管理", Opener::with_rights, "赠品管理", "10000566"},
        {"图片管理", Opener::with_rights, "图片", "20000009"},
        {"", Opener::separator, "", ""},
        {"员工管理", Opener::with_rights, "员工", "20000007"},
        {"会员管理", Opener::with_rights, "会员", "20000018"},
        {"客户管理", Opener::with_rights, "客户", "20000004"},
        {"供应商管理", Opener::with_rights, "供应商", "20000002"},
        {"", Opener::separator, "", ""},
        {"编码规则", Opener::with_rights, "编码规则", "10000756"},
        {"对象配置", Opener::with_rights, "对象管理器", "10000757"},
        {"业务配置", Opener::with_rights, "业务管理器", "10000758"},
        {"", Opener::separator, "", ""},
        {"操作员角色", Opener::with_rights, "角色管理", "10000754"},
        {"操作员配置", Opener::with_rights, "帐号管理", "10000755"},
        {"", Opener::separator, "", ""},
        {"单据制作工具", Opener::with_rights, "业务单据制作工具", "10000110"},
        {"报表制作工具", Opener::with_rights, "报表制作工具", "10000108"},
        {"", Opener::separator, "", ""},
        {"系统初始化", Opener::initialise_system_data, "", ""},
        {"企业信息", Opener::with_rights, "设置企业信息", "10000751"},
        // The same personal settings as 系统 › 个人设置.
        {"个人信息", Opener::personal_settings, "", ""},
        {"", Opener::separator, "", ""},
        {"条码标签", Opener::barcode_labels, "", ""},
    };
    return items;
}

// The same layout as data_setup_menu; besides with_rights rows it holds document and report rows.
const std::vector<MenuItem>& management_menu() {
    static const std::vector<MenuItem> items = {
        {"采购退货", Opener::with_rights, "采购退货", "10000013"},
        {"销售退货", Opener::with_rights, "销售退货", "10000017"},
        {"", Opener::separator, "", ""},
        {"商品库存", Opener::with_rights, "商品查询", "10000136"},
        {"商品调拨", Opener::with_rights, "商品调拨", "10000134"},
        {"商品盘点", Opener::with_rights, "商品盘点", "10000030"},
        {"报损报溢", Opener::with_rights, "商品报损", "10000031"},
        {"组装拆卸", Opener::with_rights, "组装与拆卸", "10000777"},
        {"库存报警", Opener::with_rights, "商品仓存警戒", "10000023"},
        {"", Opener::separator, "", ""},
        {"价格更新", Opener::with_rights, "商品报价更新", "10000559"},
        {"成本更新", Opener::with_rights, "商品成本更新", "10000089"},
        {"", Opener::separator, "", ""},
        {"小票打印设置", Opener::with_rights, "小票打印设置", "10000561"},
        {"会员积分方式", Opener::with_rights, "会员积分方式", "10000562"},
        {"销售赠品兑换", Opener::with_rights, "销售赠品兑换", "10000565"},
        {"", Opener::separator, "", ""},
        {"商品进货单据", Opener::document, "采购订货", "40000009"},
        {"销售出货单据", Opener::document, "销售订货", "40000004"},
        {"", Opener::separator, "", ""},
        {"即时销售排行榜", Opener::with_rights, "即时销售排行榜", "10000096"},
        {"", Opener::separator, "", ""},
        {"商品进货明细表", Opener::report, "采购订货明细表", "30000041"},
        {"商品销售明细表", Opener::report, "销售订货明细表", "30000006"},
        {"商品入库汇总表", Opener::report, "商品入库汇总表", "30000056"},
        {"商品出库汇总表", Opener::report, "商品出库汇总表", "30000057"},
        {"商品库存汇总表", Opener::report, "全部商品数量结存总表", "30000020"},
        {"", Opener::separator, "", ""},
        {"营业员提成总表", Opener::report, "营业员提成总表", "30000119"},
        {"业务员提成总表", Opener::report, "业务员提成总表", "30000120"},
    };
    return items;
}

} // namespace backoffice
