// The shared installed till (tests/support/installed_till_fixture.h) for the member
// tests, whose SQL-error boxes go to the prompter like every other box.
// Helpers write goods, members and sale lines of the tests' own.
#pragma once

#include "common/cipher.h"
#include "common/datetime.h"
#include "platform/files/program_folder.h"
#include "platform/ui/core/list_model.h"
#include "tests/support/installed_till_fixture.h"
#include "till/checkout/sale_screen.h"

#include <string>
#include <utility>
#include <vector>

namespace till_members_test {

using platform::db::Database;
using platform::ui::ListModel;
using till::SaleScreen;

// Bracketed names are the 商品 columns the fields fill; spec and spec_number have defaults so a test
// gives only the first four.
struct Goods {
    std::string number;
    std::string name;
    std::string category;  // [分类码]
    std::string rate;      // [折扣]
    std::string spec = "瓶";
    std::string spec_number = "G1";
};

// The goods the members' line tests sell.
inline const Goods water{"SP001", "矿泉水", "饮料", "1"};

// The defaults give a usable member: status 正常, no time limit, no password, regular 0.95 and
// promotion 0.9, so a case changes only the field it is about.
struct Member {
    std::string number;
    std::string name;
    std::string status = "正常";
    std::string limited = "";      // [使用期限]
    std::string end_date = "";     // [截止日期], zero-padded
    std::string password = "";     // plain; stored enciphered
    std::string regular = "0.95";  // [常扣]
    std::string promotion = "0.9"; // [促扣]
    std::string category = "";     // [限品种]
    std::string cashback = "0";    // [返]
    std::string credit = "0";      // [信用额度]
    std::string level = "银卡会员";
    std::string points = "120";
    std::string balance = "88.5";
};

class MembersFixture : public testsupport::InstalledTillFixture {
protected:
    bool records_error_dialogs() const override { return false; }

    void SetUp() override {
        testsupport::InstalledTillFixture::SetUp();
        common::set_module_message_title("收银台");
    }

    // [possale] of sysset.ini.
    using testsupport::InstalledTillFixture::sysset;
    // The using-declaration above keeps the base class's sysset overloads callable beside this
    // one, which would otherwise hide them.
    void sysset(const std::string& key, const std::string& value) {
        ASSERT_TRUE(platform::files::ini_write(platform::files::program_path("sysset.ini"), "possale", key, value));
    }
    std::string sysset_value(const std::string& key) {
        return platform::files::ini_read(platform::files::program_path("sysset.ini"), "possale", key, "<none>");
    }

    void add_goods(const Goods& goods) {
        // Every item gets 单价 10, whatever price the sale lines later carry.
        insert("商品", {{"商品编号", goods.number},
                        {"商品名称", goods.name},
                        {"包装规格", goods.spec},
                        {"规格编号", goods.spec_number},
                        {"分类码", goods.category},
                        {"折扣", goods.rate},
                        {"单价", "10"}});
    }

    void add_member(const Member& member) {
        // An empty password is stored as an empty string; any other as hex enciphered with the
        // text cipher key, the same form set_password writes.
        insert("会员", {{"会员编号", member.number},
                        {"会员名称", member.name},
                        {"会员状态", member.status},
                        {"使用期限", member.limited},
                        {"截止日期", member.end_date},
                        {"会员密码", member.password.empty()
                                         ? std::string()
                                         : common::rc4_encrypt_hex(member.password, common::text_cipher_key())},
                        {"会员等级", member.level},
                        {"会员积分", member.points},
                        {"常扣", member.regular},
                        {"促扣", member.promotion},
                        {"限品种", member.category},
                        {"返", member.cashback},
                        {"信用额度", member.credit},
                        {"帐户金额", member.balance}});
    }

    // Sets an account's password (the account is added when missing).
    void set_password(const std::string& login, const std::string& password) {
        const std::string stored = common::rc4_encrypt_hex(password, common::text_cipher_key());
        // An existing login gets its password updated; a missing one is inserted with status 正常.
        if (common::db_exists(db, "system_password", common::sql_eq(db, "登陆名", login))) {
            ASSERT_TRUE(common::db_update(db, "system_password",
                                          common::sql_assign(db, "system_password", {{"密码", stored}}),
                                          common::sql_eq(db, "登陆名", login)));
        } else {
            insert("system_password", {{"登陆名", login}, {"密码", stored}, {"帐号状态", "正常"}});
        }
    }

    std::string member_field(const std::string& number, const std::string& field) {
        return common::db_read_field_eq(db, "会员", field, "会员编号", number);
    }

    // Date text of today moved by offset days: day(0) is today, day(−1) yesterday.
    static std::string day(int offset) { return common::sql_date_text(common::add_days(common::now_local(), offset)); }
};

// Appends a sale line as goods entry leaves it: 金额 from its cells, the
// note two spaces.
inline int add_line(SaleScreen& screen, const Goods& goods, const std::string& quantity, const std::string& price,
                    const std::string& discount) {
    ListModel& grid = screen.销售商品列表框1;
    const int row = grid.add_row();
    grid.set_cell(row, "商品编号", goods.number);
    grid.set_cell(row, "商品名称", goods.name);
    grid.set_cell(row, "包装规格", goods.spec);
    grid.set_cell(row, "规格编号", goods.spec_number);
    grid.set_cell(row, "数量", quantity);
    grid.set_cell(row, "单价", price);
    grid.set_cell(row, "折扣", discount);
    // The discount is per unit: amount = price × quantity + discount × quantity, so 2 at 10.00
    // with −1.00 gives 18.00.
    const double q = platform::text::to_number(quantity);
    grid.set_cell(
        row, "金额",
        platform::text::money_text(platform::text::to_number(price) * q + platform::text::to_number(discount) * q));
    grid.set_cell(row, "备注", "  ");
    // The new row's index.
    return row;
}

inline std::string cell(const SaleScreen& screen, int row, const char* column) {
    return screen.销售商品列表框1.cell(row, column);
}

} // namespace till_members_test
