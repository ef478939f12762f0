// The installed till for one test: a program folder (RETAIL_HOME) over a
// fresh database with the schema and the installation data, lib/Connect.dat
// naming the database, the error log, the cashier signed in at 城南店,
// message boxes through a scripted prompter, end_program throwing, and the
// SQL-error dialog as a recorder. load_shop() adds the small shop: three
// goods in two categories. A suite that needs more (stock, a member, gift
// rules, a bigger shop) extends this fixture.
#pragma once

#include "common/data_files.h"
#include "common/program.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/files/error_log_file.h"
#include "platform/files/ini_file.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// Goods of the small shop, all sold from the main warehouse.
struct Goods {
    const char* item;
    const char* name;
    const char* barcode;
    const char* category;       // [分类码]
    const char* category_name;  // [分类名称]
    const char* spec = "";      // [包装规格]
    const char* spec_number = "";
    double price = 0;           // what the till's lines sell it at
};

namespace shop {
inline constexpr Goods water{"A", "矿泉水", "6901", "YL", "饮料", "", "", 2.5};
inline constexpr Goods crisps{"B", "薯片", "6902", "LS", "零食", "", "", 8};
inline constexpr Goods biscuits{"C", "饼干", "6903", "LS", "零食", "", "", 5};
inline constexpr const Goods* goods[] = {&water, &crisps, &biscuits};

// The shop's member, when a suite adds one (add_shop_member).
inline constexpr const char* member_number = "M001";
inline constexpr const char* member_name = "王芳";
} // namespace shop

class InstalledTillFixture : public ProgramFolder {
protected:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        home_setting.set(home);
        std::filesystem::create_directories(home + "/lib");
        ASSERT_TRUE(platform::files::create_error_log(home + "/lib/errorlog.dat"));
        sign_in(db::cashier_login);
        write_connection_file();
        const std::string filled = testsupport::fill_test_database(test_db, testsupport::Content::Installed);
        ASSERT_TRUE(filled.empty()) << filled;
        if (records_error_dialogs()) record_error_dialogs();
    }

    // A suite whose tests look at the error boxes themselves (the SQL-error
    // dialog falls back to a message box) says false.
    virtual bool records_error_dialogs() const { return true; }

    // lib/userinfo.dat as the login leaves it.
    void sign_in(const std::string& login_name) {
        common::UserInfoRecord user;
        user.store_name = "城南店";
        user.login_name = login_name;
        user.role = db::cashier_role;
        ASSERT_TRUE(common::write_current_user(home + "/lib/userinfo.dat", user));
    }

    // A key of the program folder's sysset.ini.
    void sysset(const std::string& section, const std::string& key, const std::string& value) {
        ASSERT_TRUE(platform::files::ini_write(home + "/sysset.ini", section, key, value));
    }

    // ---- the small shop

    void load_shop() {
        for (const Goods* g : shop::goods) add_goods(*g);
    }
    void add_goods(const Goods& g) {
        insert("商品", {{"商品编号", g.item},
                        {"商品名称", g.name},
                        {"单位", "个"},
                        {"包装规格", g.spec},
                        {"规格编号", g.spec_number},
                        {"条形码", g.barcode},
                        {"分类码", g.category},
                        {"分类名称", g.category_name}});
    }
    // A goods stock row of the main warehouse.
    void goods_stock(const Goods& g, const std::string& quantity, const std::string& batch = "") {
        insert("shop_num_hp", {{"商品编号", g.item},
                               {"分仓", db::main_warehouse},
                               {"规格", g.spec},
                               {"条形码", g.barcode},
                               {"产品批号", batch},
                               {"单位", "个"},
                               {"数量", quantity}});
    }
    // A goods gift rule (shop_gift), every column the till matches a sale
    // line on written: each line of `sold` sold from the main warehouse earns
    // `quantity` of `gift`, handed out at the till when `at_the_till` is "Y",
    // otherwise left to the gift redemption window.
    void goods_gift_rule(const Goods& sold, const Goods& gift, const std::string& quantity,
                         const std::string& at_the_till) {
        insert("shop_gift", {{"分类码", sold.category},
                             {"分类名称", sold.category_name},
                             {"商品编号", sold.item},
                             {"商品名称", sold.name},
                             {"商品规格", sold.spec},
                             {"商品规格编号", sold.spec_number},
                             {"商品条码", sold.barcode},
                             {"商品分仓", db::main_warehouse},
                             {"赠品编号", gift.item},
                             {"赠品名称", gift.name},
                             {"分仓", db::main_warehouse},
                             {"规格", gift.spec},
                             {"规格编号", gift.spec_number},
                             {"条形码", gift.barcode},
                             {"数量", quantity},
                             {"销售前台兑换", at_the_till}});
    }
    // The shop's member M001 王芳 in the HY01 category, with the columns
    // the suite needs besides.
    void add_shop_member(const Values& more = {}) {
        Values values{{"会员编号", shop::member_number},
                      {"会员名称", shop::member_name},
                      {"会员状态", "正常"},
                      {"分类码", "HY01"}};
        values.insert(values.end(), more.begin(), more.end());
        insert("会员", values);
    }
};

} // namespace testsupport
