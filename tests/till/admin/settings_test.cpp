// The POS settings, the drawer and display settings and the password
// change, read and written through their routines.
#include "admin_fixture.h"

#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "tests/support/write_faults.h"
#include "tests/till/support/transaction_watch.h"
#include "till/admin/till_admin_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using admin_test::AdminHome;

class Settings : public AdminHome {
protected:
    std::string ini(const char* section, const char* key) {
        return platform::files::ini_read(platform::files::program_path("sysset.ini"), section, key, "<none>");
    }
    std::vector<std::string> items(const std::string& item) {
        std::vector<std::string> out;
        platform::db::RecordSet r =
            db().query("select [项目值] from system_info where [项目]=" + db().literal(item) + " order by [ID]");
        for (r.first(); !r.at_end(); r.next()) out.push_back(r.text(1));
        return out;
    }
};

// With system_info emptied, loading falls back to these values for every receipt and till setting.
TEST_F(Settings, AnEmptySystemInfoShowsTheDefaults) {
    ASSERT_TRUE(db().execute("delete from system_info"));
    const till::PosSettings s = till::load_till_settings(db());
    EXPECT_EQ(s.小票横打长度, "32");
    EXPECT_EQ(s.小票左边距, "0.00");
    EXPECT_EQ(s.小票顶边距, "0.00");
    EXPECT_EQ(s.小票字体大小, "11");
    EXPECT_EQ(s.小票字体名称, "宋体");
    EXPECT_EQ(s.comuputer, "1");
    EXPECT_EQ(s.adminuser, "管理员");
    EXPECT_TRUE(s.打印收银小票);   // 0 (missing) reads as ticked
    EXPECT_FALSE(s.自动打开钱箱);
}

// Each setting goes to its own place: the possale keys go to sysset.ini, the receipt items go to
// system_info rows, and each extra line gets its own row in order.
TEST_F(Settings, SavedSettingsReadBackWithEachBoxOnItsKey) {
    till::PosSettings s = till::load_till_settings(db());
    s.comuputer = "7";
    s.小票横打长度 = "40";
    // The apostrophe checks that the title goes through the SQL text and reads back unchanged.
    s.小票主标题 = "城南店 O'Brien";
    s.subheading = "欢迎";
    s.打印收银小票 = false;
    s.自动打开钱箱 = true;
    s.打印换班小票 = false;
    s.clearyinye = true;      // the box that clears the clerk 营业员
    s.cleardaogou = false;    // the box that clears the guide 业务员
    s.neinavsale = true;
    s.小票其他信 = {"第一行", "第二行"};
    ASSERT_TRUE(till::save_till_settings(db(), s));
    EXPECT_EQ(ini("possale", "clearyinye"), "1");
    EXPECT_EQ(ini("possale", "cleardaogou"), "0");
    EXPECT_EQ(ini("possale", "comuputer"), "7");
    EXPECT_EQ(items("打印收银小票"), std::vector<std::string>{"1"});
    EXPECT_EQ(items("自动打开钱箱"), std::vector<std::string>{"1"});
    EXPECT_EQ(items("小票主标题"), std::vector<std::string>{"城南店 O'Brien"});
    EXPECT_EQ(items("小票其他信"), (std::vector<std::string>{"第一行", "第二行"}));

    const till::PosSettings back = till::load_till_settings(db());
    EXPECT_EQ(back.comuputer, "7");
    EXPECT_EQ(back.小票横打长度, "40");
    EXPECT_FALSE(back.打印收银小票);
    EXPECT_TRUE(back.自动打开钱箱);
    EXPECT_FALSE(back.打印换班小票);
    EXPECT_TRUE(back.clearyinye);
    EXPECT_FALSE(back.cleardaogou);
    EXPECT_TRUE(back.neinavsale);
    EXPECT_EQ(back.小票其他信, (std::vector<std::string>{"第一行", "第二行"}));
    // Saving again keeps one row per item.
    ASSERT_TRUE(till::save_till_settings(db(), back));
    EXPECT_EQ(items("小票横打长度").size(), 1u);
}

// The 14th system_info write fails partway through the save. The extra lines and the title keep
// their old rows, and comuputer stays 2 in sysset.ini, so a failed database save leaves the ini
// unwritten as well.
TEST_F(Settings, AFailedSaveKeepsTheOldSettings) {
    till::PosSettings s = till::load_till_settings(db());
    s.小票其他信 = {"旧的"};
    s.comuputer = "2";
    ASSERT_TRUE(till::save_till_settings(db(), s));
    ASSERT_TRUE(testsupport::install_write_faults(db(), {"system_info"})) << db().last_error();
    ASSERT_TRUE(testsupport::fail_write_at(db(), 14));   // an extra line's insert
    s.小票其他信 = {"新的"};
    s.小票主标题 = "新标题";
    s.comuputer = "9";
    platform::ui::ScriptedPrompter prompts;
    std::vector<std::string> dialogs;
    // TransactionWatch records any dialog shown while a transaction is open. The single failure
    // message must come only after the rollback.
    const testsupport::TransactionWatch watch(prompts, db(), dialogs);
    EXPECT_FALSE(till::save_till_settings(db(), s));
    EXPECT_EQ(dialogs.size(), 1u) << "the failure is reported";
    EXPECT_EQ(watch.shown_inside(), std::vector<std::string>{}) << "once the save has been rolled back";
    EXPECT_EQ(items("小票其他信"), std::vector<std::string>{"旧的"});
    // The title check only needs the new title to be absent, not a particular old value.
    EXPECT_NE(items("小票主标题"), std::vector<std::string>{"新标题"});
    EXPECT_EQ(ini("possale", "comuputer"), "2");
}

// The receipt items went into the database but sysset.ini cannot be
// written (here a folder stands where the file should be): the save says so
// rather than passing for a save that changed nothing.
TEST_F(Settings, ASaveWhoseSettingsFileCannotBeWrittenSaysSo) {
    // A folder at the ini path makes the file impossible to write, while the database write still
    // succeeds (see the title read back below).
    std::filesystem::remove(home_ + "/sysset.ini");
    std::filesystem::create_directories(home_ + "/sysset.ini");
    till::PosSettings s = till::load_till_settings(db());
    s.小票主标题 = "新标题";
    prompter_.clear();
    EXPECT_FALSE(till::save_till_settings(db(), s));
    EXPECT_EQ(items("小票主标题"), std::vector<std::string>{"新标题"});
    ASSERT_EQ(prompter_.messages().size(), 1u);
    EXPECT_EQ(prompter_.messages()[0].text, till::settings_file_unwritten_message);
}

// An empty text changes nothing. With an empty tag the text is appended. Tag "2" replaces the
// second line in place (counting from 1) and clears the tag afterwards.
TEST(ExtraLines, AddAppendsAndATakenLineIsReplacedInPlace) {
    std::vector<std::string> lines = {"a", "b"};
    std::string tag;
    till::put_receipt_extra_line(lines, "", tag);
    EXPECT_EQ(lines.size(), 2u);
    till::put_receipt_extra_line(lines, "c", tag);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
    tag = "2";
    till::put_receipt_extra_line(lines, "B", tag);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_EQ(tag, "");
}

// The reply is split on '|' and the second field is returned. "12|张三|x|y" gives "张三", a reply with
// no '|' comes back whole, and "12|" gives "".
TEST(PickerReplies, TheSecondPart) {
    struct Case {
        const char* reply;
        const char* expected;
    };
    const Case cases[] = {{"12|张三|x|y", "张三"}, {"12", "12"}, {"", ""}, {"12|", ""}, {"  ", "  "}};
    for (const Case& c : cases) EXPECT_EQ(till::reply_second_part(c.reply), c.expected) << c.reply;
}

// Loaded without saved values, the drawer and display codes come back as 27, 255, 12 and 81, and
// the drawer port is empty.
TEST_F(Settings, DeviceCodesAreWholeNumbersUpTo255AndTheDisplayOffRemovesItsKeys) {
    till::DeviceSettingsForm f = till::load_device_settings_window();
    EXPECT_EQ(f.casboctra, "27");
    EXPECT_EQ(f.casboctrd, "255");
    EXPECT_EQ(f.vascretctrt, "12");
    EXPECT_EQ(f.vascossctrb, "81");
    EXPECT_EQ(f.casboport, "");

    // Out of range, negative, fractional, empty and non-numeric codes are each rejected with one
    // message, and nothing is written: casboctrb stays absent from sysset.ini.
    for (const char* bad : {"256", "-1", "27.9", "", "abc"}) {
        prompter_.clear();
        till::DeviceSettingsForm wrong = f;
        wrong.casboctrb = bad;
        EXPECT_FALSE(till::save_device_settings(wrong)) << bad;
        ASSERT_EQ(prompter_.messages().size(), 1u);
        EXPECT_EQ(prompter_.messages()[0].text, "钱箱字符参数二必须是0到255之间的整数！");
    }
    EXPECT_EQ(ini("vascasboin", "casboctrb"), "<none>");

    // With the display on, its settings are saved and read back. Once it is off, 999 is saved
    // without a check and the display's keys are removed, so they read back as 27 and an empty
    // port, while the drawer port keeps LPT1.
    f.uscossowe = true;
    f.vascossport = "COM2";
    f.vascossctra = "30";
    f.casboport = "LPT1";
    ASSERT_TRUE(till::save_device_settings(f));
    EXPECT_EQ(till::load_device_settings_window().vascossctra, "30");
    EXPECT_EQ(ini("possale", "uscossowe"), "1");
    f.uscossowe = false;
    f.vascossctra = "999";   // not checked while the display is off
    ASSERT_TRUE(till::save_device_settings(f));
    const till::DeviceSettingsForm back = till::load_device_settings_window();
    EXPECT_EQ(back.vascossctra, "27");
    EXPECT_EQ(back.vascossport, "");
    EXPECT_EQ(back.casboport, "LPT1");
}

// Each case starts from a fresh write of its login's user. A null old password means the stored
// one is decrypted and used, so the old-password check passes. A null stored_after means the
// stored password must not change.
TEST_F(Settings, PasswordChange) {
    add_account("无密码", "", "收银员");
    struct Case {
        const char* login;
        const char* old_password;
        const char* new_password;
        const char* repeated;
        till::PasswordChange outcome;
        const char* message;
        const char* stored_after;
    };
    const Case cases[] = {
        {db::cashier_login, "", "x", "x", till::PasswordChange::old_missing, "请输入用户原密码！", nullptr},
        {db::cashier_login, "wrong", "x", "x", till::PasswordChange::old_wrong, "原密码输入不正确，不能修改！",
         nullptr},
        {db::cashier_login, nullptr, "Abc", "abc", till::PasswordChange::repeat_differs, "两次输入新密码不相同！",
         nullptr},
        {db::cashier_login, nullptr, "新密码1", "新密码1", till::PasswordChange::changed, "密码修改成功！", "新密码1"},
        {"无密码", "", "first", "first", till::PasswordChange::changed, "密码修改成功！", "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write_user(c.login);
        prompter_.clear();
        const std::string before = common::db_read_field_eq(db(), "system_password", "密码", "登陆名", c.login);
        // The stored password is hex text, decrypted with rc4 and the text cipher key.
        const std::string old =
            c.old_password ? c.old_password : common::rc4_decrypt_hex(before, common::text_cipher_key());
        EXPECT_EQ(till::change_password(db(), old, c.new_password, c.repeated), c.outcome);
        ASSERT_EQ(prompter_.messages().size(), 1u);
        EXPECT_EQ(prompter_.messages()[0].text, c.message);
        const std::string after = common::db_read_field_eq(db(), "system_password", "密码", "登陆名", c.login);
        if (c.stored_after) EXPECT_EQ(common::rc4_decrypt_hex(after, common::text_cipher_key()), c.stored_after);
        else EXPECT_EQ(after, before);
    }
}

} // namespace
