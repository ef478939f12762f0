// The installation data on a real database: what the programs look up
// before anybody has entered anything.
#include "common/cipher.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "saleslib/core/entries.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>

namespace {

using platform::db::Database;

// Each test starts from a fresh database holding only the schema and the installation data.
class InstallationData : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        db::Result r = db::create_schema(db());
        ASSERT_TRUE(r) << r.error;
        r = db::load_installation_data(db());
        ASSERT_TRUE(r) << r.error;
    }
    Database& db() { return tdb_.db(); }
    std::string q(const std::string& v) { return db().literal(v); }
    // The table name is quoted with quote_identifier. An empty where counts the whole table. A
    // result of -1 means the query gave no row, for example because the table is missing.
    long long count(const std::string& table, const std::string& where = "") {
        auto rows = db().query("SELECT COUNT([ID]) FROM " + platform::db::quote_identifier(table) +
                               (where.empty() ? "" : " WHERE " + where));
        return rows.first() ? static_cast<long long>(rows.number(1)) : -1;
    }

    testsupport::TestDatabase tdb_;
};

TEST_F(InstallationData, DefinesEveryFormWithItsTablesKeyAndNumbering) {
    // header and lines name the two tables of a form. lines is empty for 客户跟踪回执, which has no
    // lines table. prefix starts each document number.
    struct Form {
        const char* name;
        const char* header;
        const char* lines;
        const char* key;
        const char* prefix;
        const char* date_column;
    };
    const Form forms[] = {
        {"客户结帐", "客户结帐", "客户结帐明细", "客户结帐单编号", "JZ", "结帐日期"},
        {"销售订货", "销售订货", "销售订货明细", "销售订货单编号", "DH", "订货日期"},
        {"销售送货", "销售送货", "销售送货明细", "销售送货单编号", "SH", "送货日期"},
        {"商品出库", "商品出库", "商品出库明细", "出库单编号", "CK", "出库日期"},
        {"销售退货", "销售退货", "销售退货明细", "销售退货单编号", "TH", "退货日期"},
        {"商品入库", "商品入库", "商品入库明细", "入库单编号", "RK", "入库日期"},
        {"会员赠品", "会员赠品", "会员赠品明细", "会员赠品领取单编号", "HZ", "领取日期"},
        {"商品赠品", "商品赠品", "商品赠品明细", "商品赠品领取单编号", "SZ", "领取日期"},
        {"提醒", "list_tx", "list_tx_js", "提醒编号", "TX", "提醒日期"},
        {"销售报价", "list_baojia", "list_baojia_grd", "销售报价单编号", "BJ", "报价日期"},
        {"样品送货", "样品送货", "样品送货明细", "样品送货单编号", "YP", "送货日期"},
        {"调拨送货", "调拨送货", "调拨送货明细", "调拨送货单编号", "DB", "送货日期"},
        {"客户跟踪回执", "客户跟踪回执", "", "客服跟踪号", "KF", "客服日期"},
        {"商品维护", "list_hpwx", "list_hpwx_grd", "维修编号", "WX", "送修日期"},
        {"商品质检", "商品质检", "商品质检明细", "商品质检单编号", "ZJ", "质检日期"},
        {"采购订货", "采购订货", "采购订货明细", "采购订货单编号", "CG", "订货日期"},
    };
    // Exactly 16 forms, one per entry below, so an extra or dropped form fails here before the
    // loop runs.
    EXPECT_EQ(count("setup_biaodan"), 16);
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        auto row = db().query("SELECT * FROM [setup_biaodan] WHERE [表单名称]=" + q(f.name));
        ASSERT_TRUE(row.first());
        EXPECT_EQ(row.text("库"), f.header);
        EXPECT_EQ(row.text("表"), f.lines);
        EXPECT_EQ(row.text("索引"), f.key);
        EXPECT_EQ(row.text("码头"), f.prefix);
        EXPECT_EQ(row.text("日期字段"), f.date_column);
        // The 年, 月 and 日 flags are each Y, which concatenate to YYY.
        EXPECT_EQ(row.text("年") + row.text("月") + row.text("日"), "YYY");
        // Every form starts with 6-digit numbering at serial 1.
        EXPECT_EQ(row.number("流水位数"), 6);
        EXPECT_EQ(row.number("流水"), 1);
        // Every lock and key column starts empty: at install, no account holds a form's number
        // lock.
        for (const char* empty : {"当前获取帐号", "获取时间", "是否分仓", "分仓设置名", "关键字段2", "关键字段3"})
            EXPECT_EQ(row.text(empty), "") << empty;
    }
    // The module codes 40000004 and 40000009 lead to the two ordering forms.
    auto code = db().query("SELECT [表单名称] FROM [setup_biaodan] WHERE [模块身份证]=" + q("40000004"));
    ASSERT_TRUE(code.first());
    EXPECT_EQ(code.text(1), "销售订货");
    code = db().query("SELECT [表单名称] FROM [setup_biaodan] WHERE [模块身份证]=" + q("40000009"));
    ASSERT_TRUE(code.first());
    EXPECT_EQ(code.text(1), "采购订货");
}

// Each form's tables exist with its key column; the number is unique in the
// header table and may repeat in the lines.
TEST_F(InstallationData, EveryFormNamesRealTablesAndItsDocumentNumberIsUnique) {
    // Every form row is checked against the schema and then exercised with real inserts.
    auto forms = db().query("SELECT [表单名称],[库],[表],[索引],[日期字段] FROM [setup_biaodan]");
    int seen = 0;
    // seen is incremented in the loop header, so the continue for forms without a lines table
    // still counts the form.
    for (forms.first(); !forms.at_end(); forms.next(), ++seen) {
        const std::string header = forms.text(2), lines = forms.text(3), key = forms.text(4);
        SCOPED_TRACE(forms.text(1));
        const db::TableDef* h = db::schema_table(header);
        ASSERT_NE(h, nullptr) << header;
        ASSERT_NE(h->column(key), nullptr);
        EXPECT_NE(h->column(forms.text(5)), nullptr) << "date column";
        // The numbers are NO0, NO1 and so on, one per form, so forms sharing a table cannot
        // collide with each other.
        const std::string number = "NO" + std::to_string(seen);
        const std::string insert_header = "INSERT INTO " + platform::db::quote_identifier(header) + " (" +
                                          platform::db::quote_identifier(key) + ") VALUES (" + q(number) + ")";
        ASSERT_TRUE(db().execute(insert_header)) << db().last_error();
        // A second header with the same number must be refused, which proves the key is unique
        // there.
        EXPECT_FALSE(db().execute(insert_header)) << "a second " << number;
        if (lines.empty()) continue;
        const db::TableDef* l = db::schema_table(lines);
        ASSERT_NE(l, nullptr) << lines;
        ASSERT_NE(l->column(key), nullptr);
        const std::string insert_line = "INSERT INTO " + platform::db::quote_identifier(lines) + " (" +
                                        platform::db::quote_identifier(key) + ") VALUES (" + q(number) + ")";
        // Lines accept the same number twice, since one document has many lines.
        EXPECT_TRUE(db().execute(insert_line)) << db().last_error();
        EXPECT_TRUE(db().execute(insert_line)) << db().last_error();
    }
    EXPECT_EQ(seen, 16);
}

TEST_F(InstallationData, MapsEveryObjectToATable) {
    // 8 objects, each mapped to a table that exists both in the schema definition and in the
    // database. count would return -1 for a table that is missing.
    EXPECT_EQ(count("system_dx"), 8);
    for (const char* object : {"商品", "规格", "客户", "会员", "员工", "业务员", "联系人", "供应商"}) {
        auto row = db().query("SELECT [数据表] FROM [system_dx] WHERE [对象名称]=" + q(object));
        ASSERT_TRUE(row.first()) << object;
        EXPECT_NE(db::schema_table(row.text(1)), nullptr) << object;
        EXPECT_EQ(count(row.text(1)) >= 0, true) << object;
    }
}

TEST_F(InstallationData, InstallsTheAccountsWithEncipheredPasswords) {
    struct Account {
        const char* login;
        const char* role;
        std::string password;
        const char* number;
        const char* may_export;
    };
    // Passwords come from the same functions the load uses, so the test follows whatever those
    // functions return.
    const Account accounts[] = {
        {"管理员", "管理员", db::administrator_initial_password(), "001", "是"},
        {"收银员", "收银员", db::cashier_initial_password(), "002", ""},
    };
    EXPECT_EQ(count("system_password"), 2);
    for (const auto& a : accounts) {
        SCOPED_TRACE(a.login);
        auto row = db().query("SELECT * FROM [system_password] WHERE [登陆名]=" + q(a.login));
        ASSERT_TRUE(row.first());
        EXPECT_EQ(row.text("角色策略"), a.role);
        EXPECT_EQ(row.text("帐号状态"), "正常");
        EXPECT_EQ(row.text("编号"), a.number);
        EXPECT_EQ(row.text("打印"), "是");
        EXPECT_EQ(row.text("导出"), a.may_export);
        EXPECT_EQ(row.text("上次获取时间"), "");
        // The stored password must not equal the clear one, yet must decipher back to it.
        EXPECT_NE(row.text("密码"), a.password) << "stored in clear";
        EXPECT_EQ(common::rc4_decrypt_hex(row.text("密码"), common::text_cipher_key()), a.password);
    }
    // The cashier may open the checkout chooser (reprint, return, gifts).
    EXPECT_EQ(count("guize_cl_yw", "[角色]=" + q("收银员") + " AND [业务名称]=" + q("客户结帐")), 1);
}

// The initial passwords come from environment variables when set, and fall back to built-in
// defaults otherwise.
TEST(InstallationPasswords, AreSettingsWithBuiltInDefaults) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // The caller's values are saved first and restored at the end, so other tests keep their
    // environment.
    Saved saved[] = {{"RETAIL_ADMIN_PASSWORD", {}}, {"RETAIL_CASHIER_PASSWORD", {}}};
    for (auto& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;

    ::unsetenv("RETAIL_ADMIN_PASSWORD");
    ::unsetenv("RETAIL_CASHIER_PASSWORD");
    // With both variables unset, both defaults are non-empty.
    const std::string admin_default = db::administrator_initial_password();
    EXPECT_FALSE(admin_default.empty());
    EXPECT_FALSE(db::cashier_initial_password().empty());

    ::setenv("RETAIL_ADMIN_PASSWORD", "s3cret'口令", 1);
    ::setenv("RETAIL_CASHIER_PASSWORD", "4321", 1);
    // A fresh database is loaded with the variables set. The quote and the non-ASCII characters
    // must survive enciphering and deciphering.
    testsupport::TestDatabase tdb;
    ASSERT_TRUE(db::create_schema(tdb.db()));
    ASSERT_TRUE(db::load_installation_data(tdb.db()));
    auto row = tdb.db().query("SELECT [密码] FROM [system_password] WHERE [登陆名]=" + tdb.db().literal("管理员"));
    ASSERT_TRUE(row.first());
    EXPECT_EQ(common::rc4_decrypt_hex(row.text(1), common::text_cipher_key()), "s3cret'口令");
    row = tdb.db().query("SELECT [密码] FROM [system_password] WHERE [登陆名]=" + tdb.db().literal("收银员"));
    ASSERT_TRUE(row.first());
    EXPECT_EQ(common::rc4_decrypt_hex(row.text(1), common::text_cipher_key()), "4321");

    // Each variable is put back as it was: set again if it existed, unset otherwise.
    for (auto& s : saved) {
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);
        else ::unsetenv(s.name);
    }
}

TEST_F(InstallationData, InstallsTheSettingsItemsWithTheirMissingRowBehaviour) {
    struct Item {
        const char* name;
        const char* value;
    };
    const Item items[] = {
        {"企业名称", ""},       {"打印换班小票", "0"},  {"打印收银小票", "0"},    {"自动打开钱箱", "0"},
        {"小票横打长度", "32"}, {"小票字体大小", "11"}, {"小票字体名称", "宋体"}, {"小票尾标三", ""},
    };
    // Each item exists exactly once with its installed value. An empty value still means a row is
    // present.
    for (const auto& i : items) {
        auto row = db().query("SELECT [项目值] FROM [system_info] WHERE [项目]=" + q(i.name));
        ASSERT_TRUE(row.first()) << i.name;
        EXPECT_EQ(row.text(1), i.value) << i.name;
        EXPECT_EQ(count("system_info", "[项目]=" + q(i.name)), 1) << i.name;
    }
    // 小票其他信 is not installed, and system_setup starts empty.
    EXPECT_EQ(count("system_info", "[项目]=" + q("小票其他信")), 0);
    EXPECT_EQ(count("system_setup"), 0);
    // The schema version that backups carry.
    auto version = db().query("SELECT [项目值] FROM [system_info] WHERE [项目]=" + q("数据库版本"));
    ASSERT_TRUE(version.first());
    // The version row backups carry equals schema_version(), which is 12 characters long.
    EXPECT_EQ(version.text(1), db::schema_version());
    EXPECT_EQ(db::schema_version().size(), 12u);
}

TEST_F(InstallationData, InstallsTheWarehouseCustomerRegistryAndChooserColumns) {
    auto first_warehouse = db().query("SELECT [项目] FROM [setup_sz] WHERE [类型]=" + q("商品分仓") + " ORDER BY [ID]");
    ASSERT_TRUE(first_warehouse.first());
    EXPECT_EQ(first_warehouse.text(1), db::main_warehouse);
    EXPECT_EQ(count("setup_sz", "[类型]=" + q("维修状态") + " AND [项目]=" + q("客户取件")), 1);
    // Item numbers never repeat within a type.
    auto repeats =
        db().query("SELECT [类型],[项目编号] FROM [setup_sz] GROUP BY [类型],[项目编号] HAVING COUNT([ID])>1");
    // Grouping by type and item number must find no group with more than one row.
    EXPECT_FALSE(repeats.first());

    // The walk-in customer LL000000 is installed.
    auto customer = db().query("SELECT [客户名称] FROM [客户] WHERE [客户编号]=" + q("LL000000"));
    ASSERT_TRUE(customer.first());
    EXPECT_EQ(customer.text(1), "零售普通客户");

    struct Module {
        const char* name;
        const char* code;
        const char* entry;
    };
    // Both modules point at libsalvane.so, with the entry named after the module.
    for (const Module& m : {Module{"销售订货", "40000004", "销售订货"}, Module{"销售退货", "10000017", "销售退货"}}) {
        auto row = db().query("SELECT [库文件名],[函数名称] FROM [system_varentis] WHERE [模块名称]=" + q(m.name) +
                              " AND [模块身份证]=" + q(m.code));
        ASSERT_TRUE(row.first()) << m.name;
        EXPECT_EQ(row.text(1), "libsalvane.so");
        EXPECT_EQ(row.text(2), m.entry);
    }
    // Every entry the sales library declares has its row, under its own name.
    std::set<std::string> declared, registered;
    // declared_entry_names returns an array of C strings ended by a null pointer; the loop stops
    // there.
    for (const char* const* name = saleslib::declared_entry_names(); *name; ++name) declared.insert(*name);
    auto registry = db().query("SELECT [模块名称],[模块身份证],[函数名称] FROM [system_varentis] WHERE [库文件名]=" +
                               q("libsalvane.so"));
    std::set<std::string> codes;
    // In each registry row the module name equals the function name, and the code is 8 characters
    // long.
    for (registry.first(); !registry.at_end(); registry.next()) {
        EXPECT_EQ(registry.text(1), registry.text(3));
        EXPECT_EQ(registry.text(2).size(), 8u) << registry.text(1);
        registered.insert(registry.text(3));
        codes.insert(registry.text(2));
    }
    // Set equality, together with 23 distinct codes and 23 rows in the whole table, rules out
    // duplicates and rows from other libraries.
    EXPECT_EQ(declared.size(), 23u);
    EXPECT_EQ(registered, declared);
    EXPECT_EQ(codes.size(), 23u);
    EXPECT_EQ(count("system_varentis"), 23);
    // Seven report rows, one of them with code 30000120.
    EXPECT_EQ(count("system_bb"), 7);
    EXPECT_EQ(count("system_bb", "[模块身份证]=" + q("30000120")), 1);

    auto columns = db().query(
        "SELECT [列表字段],[显示长度] FROM [setup_biaodan_zdy] WHERE [业务名称]=" + q("客户结帐") + " ORDER BY [序号]");
    std::vector<std::string> titles;
    // The chooser columns of 客户结帐 come back in 序号 order, each 80 wide.
    for (columns.first(); !columns.at_end(); columns.next()) {
        titles.push_back(columns.text(1));
        EXPECT_EQ(columns.number(2), 80);
    }
    ASSERT_EQ(titles.size(), 9u);
    EXPECT_EQ(titles.front(), "客户结帐单编号");
    EXPECT_EQ(titles[1], "状态");
}

// After deleting the forms and objects, a second load writes those tables again and then fails on
// the accounts that are already present.
TEST_F(InstallationData, ALoadThatFailsHalfWayWritesNothing) {
    // Without the forms and objects a second load gets as far as the
    // accounts, which are already there.
    ASSERT_TRUE(db().execute("DELETE FROM [setup_biaodan]"));
    ASSERT_TRUE(db().execute("DELETE FROM [system_dx]"));
    db::Result again = db::load_installation_data(db());
    EXPECT_FALSE(again);
    // The error names system_password, the table where the load stopped.
    EXPECT_NE(again.error.find("system_password"), std::string::npos) << again.error;
    // The failed load leaves no transaction open.
    EXPECT_FALSE(db().in_transaction());
    // Both deleted tables are empty again, so the rows the failed load wrote before the accounts
    // were rolled back.
    EXPECT_EQ(count("setup_biaodan"), 0);
    EXPECT_EQ(count("system_dx"), 0);
    // The untouched tables keep exactly their first-load counts: 16 settings rows, 9 chooser
    // columns and 2 accounts.
    EXPECT_EQ(count("system_info"), 16);
    EXPECT_EQ(count("setup_biaodan_zdy"), 9);
    EXPECT_EQ(count("system_password"), 2);
}

} // namespace
