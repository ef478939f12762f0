/*
 * Tests the till's start-up, receipt and device settings, the serial output to the cash drawer and
 * customer display, and the reset for a new sale. The fixture points RETAIL_HOME and
 * RETAIL_MACHINE_ID at a test database folder, writes that folder's systeminfo, userinfo and error
 * log files, and fills the database as an installed one. sysset changes sysset.ini and info
 * changes system_info rows; neither takes effect until started() or a load_ routine reads them
 * again. Serial ports are pseudo-terminals reached through RETAIL_PORT_ variables, so the test can
 * read back the bytes the till sent.
 */
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/numbering.h"
#include "common/program.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/files/error_log_file.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/text/text.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_hooks.h"
#include "tests/support/pty.h"
#include "tests/support/test_db.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::db::Database;
using platform::ui::ListModel;
using till::SaleScreen;

using testsupport::EnvSetting;

using testsupport::PseudoTerminal;

// Turns each int into one char, so raw control codes can be compared with what a pseudo-terminal
// received.
std::string bytes_of(std::initializer_list<int> codes) {
    std::string bytes;
    for (int code : codes) bytes += static_cast<char>(code);
    return bytes;
}

// An installed program folder and database, signed in as the cashier.
class CheckoutCoreTest : public testsupport::ProgramTest {
protected:
    testsupport::TestDatabase test_db;
    // Binds to test_db's database, so it must be declared after test_db.
    Database& db = test_db.db();
    EnvSetting home{"RETAIL_HOME"};
    EnvSetting machine{"RETAIL_MACHINE_ID"};
    platform::ui::ScriptedPrompter prompts;
    // Declared after prompts, so the scope routes the program's prompts to that scripted prompter.
    platform::ui::PrompterScope prompter_scope{prompts};
    platform::ui::EndProgramThrows end_throws;
    const std::string login = db::cashier_login;

    // The database folder becomes RETAIL_HOME before any file is written, and the lib folder is
    // created before the error log and the other files go into it.
    void SetUp() override {
        home.set(test_db.folder());
        machine.set("till-test");
        std::filesystem::create_directories(test_db.folder() + "/lib");
        ASSERT_TRUE(platform::files::create_error_log(test_db.folder() + "/lib/errorlog.dat"));
        // These two fields make the default caption: "零售通 - 收银前台".
        write_system_info("零售通", "收银前台");
        write_user("城南店");
        // fill_test_database returns an error text, which is empty on success.
        const std::string filled = testsupport::fill_test_database(test_db, testsupport::Content::Installed);
        ASSERT_TRUE(filled.empty()) << filled;
        common::set_module_message_title("收银台");
    }

    void write_system_info(const std::string& field1, const std::string& field2) {
        common::SystemInfoRecord record;
        record.field1 = field1;
        record.field2 = field2;
        ASSERT_TRUE(common::write_system_info(test_db.folder() + "/lib/systeminfo.dat", record));
    }
    void write_user(const std::string& store_name) {
        common::UserInfoRecord user;
        user.store_name = store_name;
        user.login_name = login;
        user.role = db::cashier_role;
        ASSERT_TRUE(common::write_current_user(test_db.folder() + "/lib/userinfo.dat", user));
    }
    void sysset(const std::string& section, const std::string& key, const std::string& value) {
        ASSERT_TRUE(platform::files::ini_write(platform::files::program_path("sysset.ini"), section, key, value));
    }
    // A failing statement fails the test and reports both the statement and the database's last
    // error.
    void run(const std::string& statement) {
        ASSERT_TRUE(db.execute(statement)) << statement << ": " << db.last_error();
    }
    // Sets a system_info item; nullopt deletes its row.
    void info(const std::string& item, const std::optional<std::string>& value) {
        // The old row is deleted first, so an item never has two rows. With nullopt it stays
        // deleted, which tests the "row missing" path.
        run("delete from system_info where [项目]=" + db.literal(item));
        if (value)
            run("insert into system_info ([项目],[项目值]) values (" + db.literal(item) + "," + db.literal(*value) +
                ")");
    }

    // Each call reads the settings afresh into a new screen, so changes made with sysset or info
    // since the last call take effect.
    SaleScreen started() {
        SaleScreen screen;
        till::load_startup_settings(screen, db);
        return screen;
    }
};

// ---- start-up settings

TEST_F(CheckoutCoreTest, StartupWithoutAnySettingsTakesTheDefaults) {
    ASSERT_FALSE(std::filesystem::exists(platform::files::program_path("sysset.ini")));
    const SaleScreen screen = started();

    EXPECT_FALSE(screen.ask_member_account);
    // Default colour, used again below wherever an inface text is rejected.
    EXPECT_EQ(screen.inface, 6316128);
    EXPECT_EQ(screen.till_number, "1");
    EXPECT_EQ(screen.clear_guide_after_sale, 0);
    EXPECT_EQ(screen.clear_clerk_after_sale, 0);
    EXPECT_EQ(screen.operator_number, "002");
    EXPECT_EQ(screen.超市名称标签1, "城南店");
    EXPECT_EQ(screen.caption, "零售通 - 收银前台");
    EXPECT_EQ(screen.分仓, db::main_warehouse);
    EXPECT_EQ(screen.客户编号, "LL000000");
    EXPECT_EQ(screen.客户名称, "零售普通客户");
    EXPECT_EQ(screen.focus, "商品编码");
    EXPECT_TRUE(prompts.shown().empty());

    // The operator session ran: the account is held by this machine.
    auto records = db.query("select [是否在线] from system_user_zt where [帐号]=" + db.literal(login));
    ASSERT_TRUE(records.first());
    EXPECT_EQ(records.text(1), "Y");
}

TEST_F(CheckoutCoreTest, StartupSettingTextsConvertByTheNumberRule) {
    struct Case {
        const char* memselinfo;
        bool ask;
        const char* cleardaogou;
        int guide;
        const char* inface;
        int colour;
    };
    // Worked rules from the rows: fractions are cut toward zero ("1.9" gives 1, "-2.7" gives -2,
    // "65280.9" gives 65280), and a leading number is taken from "12abc". A colour outside
    // 0..16777215, or one that is not a number, falls back to the default. memselinfo asks for
    // "1", "-1", "0.5" and " 2e0", but not for "0.00000001", "abc" or "".
    const Case cases[] = {
        {"1", true, "1.9", 1, "255", 255},
        {"-1", true, "0.5", 0, "0", 0},
        {"0.00000001", false, "-2.7", -2, "16777215", 16777215},
        {"0.5", true, "abc", 0, "红色", 6316128},      // not a number: the default grey
        {"abc", false, "", 0, "-5", 6316128},           // not a colour
        {"", false, "3", 3, "16777216", 6316128},
        {" 2e0", true, "12abc", 12, "65280.9", 65280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.memselinfo) + " / " + c.cleardaogou + " / " + c.inface);
        ASSERT_TRUE(platform::files::ini_write(platform::files::program_path("systeminfo.ini"), "possaleinfo",
                                               "memselinfo", c.memselinfo));
        // Both clear keys get the same text, so the guide and clerk results are checked against
        // one expected value.
        sysset("possale", "cleardaogou", c.cleardaogou);
        sysset("possale", "clearyinye", c.cleardaogou);
        sysset("possale", "inface", c.inface);
        const SaleScreen screen = started();
        EXPECT_EQ(screen.ask_member_account, c.ask);
        EXPECT_EQ(screen.clear_guide_after_sale, c.guide);
        EXPECT_EQ(screen.clear_clerk_after_sale, c.guide);
        EXPECT_EQ(screen.inface, c.colour);
    }
}

TEST_F(CheckoutCoreTest, CaptionAndStoreNameFallBackToSystemInfo) {
    // Store name given: system_info is not consulted.
    info("企业名称", "惠民超市");
    info("软件名称", "零售");
    info("版本号", "2.0");
    EXPECT_EQ(started().caption, "零售通 - 收银前台");

    // An empty store name in userinfo makes start-up fall back to system_info: 企业名称 for the name,
    // and the caption 软件名称-版本号 ("零售-2.0").
    write_user("");
    SaleScreen screen = started();
    EXPECT_EQ(screen.超市名称标签1, "惠民超市");
    EXPECT_EQ(screen.caption, "零售-2.0");

    info("企业名称", std::nullopt);
    info("软件名称", std::nullopt);
    info("版本号", std::nullopt);
    // With those rows gone, the name is empty and the caption is just the joining dash.
    screen = started();
    EXPECT_EQ(screen.超市名称标签1, "");
    EXPECT_EQ(screen.caption, "-");
}

TEST_F(CheckoutCoreTest, TillNumberAndWarehouseComeFromTheSettings) {
    // The key is spelled "comuputer" in the settings.
    sysset("possale", "comuputer", "07");
    sysset("possale", "posstorer", "二号仓");
    const SaleScreen screen = started();
    EXPECT_EQ(screen.till_number, "07");
    EXPECT_EQ(screen.分仓, "二号仓");

    sysset("possale", "posstorer", "");
    // With no posstorer set and no setup_sz rows, default_warehouse has nothing to fall back on
    // and returns an empty text.
    run("delete from setup_sz");
    EXPECT_EQ(till::default_warehouse(db), "");
}

TEST_F(CheckoutCoreTest, LockedOperatorEndsTheStartAfterTheSettingsAreRead) {
    run("update system_password set [帐号状态]='停用' where [登陆名]=" + db.literal(login));
    info("小票横打长度", "40");
    SaleScreen screen;
    // A locked account ends the program with exit_fatal after one message. By then the receipt
    // settings have been read (width 40), but the warehouse has not.
    try {
        till::load_startup_settings(screen, db);
        ADD_FAILURE() << "a locked operator was let in";
    } catch (const platform::ui::ProgramEnded& ended) {
        EXPECT_EQ(ended.code, platform::ui::exit_fatal);
    }
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "对不起，您的帐号已被锁定，谢谢！");
    EXPECT_EQ(till::receipt_settings().小票横打长度, 40);
    EXPECT_EQ(screen.分仓, "");   // the start went no further
}

// ---- receipt and device settings

TEST_F(CheckoutCoreTest, ReceiptSettingsFallBackForZeroAndEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> width, font_size, font_name, margin, drawer;
        int expected_width, expected_size;
        const char* expected_font;
        double expected_margin;
        int expected_drawer;
    };
    // Zero or missing width and font size fall back to 32 and 11, and an empty font name to 宋体.
    // Margin and drawer stay 0. Text that is not a number counts as zero.
    const Case cases[] = {
        {"stored values", "40", "9", "黑体", "2.5", "1", 40, 9, "黑体", 2.5, 1},
        {"zeros", "0", "0", "", "0", "0", 32, 11, "宋体", 0, 0},
        {"rows missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 32, 11, "宋体", 0, 0},
        {"fractions cut", "40.9", "10.5", "仿宋", "1.25", "1.9", 40, 10, "仿宋", 1.25, 1},
        {"not numbers", "宽", "大", "宋体", "x", "是", 32, 11, "宋体", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info("小票横打长度", c.width);
        info("小票字体大小", c.font_size);
        info("小票字体名称", c.font_name);
        info("小票左边距", c.margin);
        info("自动打开钱箱", c.drawer);
        till::load_receipt_settings(db);
        const till::ReceiptSettings& settings = till::receipt_settings();
        EXPECT_EQ(settings.小票横打长度, c.expected_width);
        EXPECT_EQ(settings.小票字体大小, c.expected_size);
        EXPECT_EQ(settings.小票字体名称, c.expected_font);
        EXPECT_DOUBLE_EQ(settings.小票左边距, c.expected_margin);
        EXPECT_EQ(settings.自动打开钱箱, c.expected_drawer);
    }

    // load_receipt_settings also reads neinavsale from sysset.ini, so allow_negative_stock only
    // changes after that reload.
    EXPECT_EQ(till::allow_negative_stock(), 0);
    sysset("possale", "neinavsale", "1");
    till::load_receipt_settings(db);
    EXPECT_EQ(till::allow_negative_stock(), 1);
}

TEST_F(CheckoutCoreTest, DeviceSettingsTakeDefaultsAndCutFractions) {
    till::load_device_settings();
    till::DeviceSettings settings = till::device_settings();
    EXPECT_EQ(settings.uscossowe, 0);
    EXPECT_EQ(settings.cash_drawer.casboport, "");
    EXPECT_EQ(settings.cash_drawer.casboctra, 27);
    EXPECT_EQ(settings.cash_drawer.casboctrb, 0);
    EXPECT_EQ(settings.cash_drawer.casboctrc, 60);
    EXPECT_EQ(settings.cash_drawer.casboctrd, 255);
    EXPECT_EQ(settings.customer_display.vascossport, "");
    EXPECT_EQ(settings.customer_display.vascretctrt, 12);
    EXPECT_EQ(settings.customer_display.vascossctra, 27);
    EXPECT_EQ(settings.customer_display.vascossctrb, 81);
    EXPECT_EQ(settings.customer_display.vascossctrc, 65);
    EXPECT_EQ(settings.customer_display.vascossctrd, 13);

    sysset("vascasboin", "casboport", "COM2");
    sysset("vascasboin", "casboctra", "27.9");
    // A key that is present but holds no number gives 0, while a missing key gives its default (0
    // here for casboctrb as well).
    sysset("vascasboin", "casboctrb", "abc");   // present but no number: 0, not the default
    sysset("vascossigin", "vascossctrd", "10");
    sysset("possale", "uscossowe", "1");
    till::load_device_settings();
    settings = till::device_settings();
    EXPECT_EQ(settings.uscossowe, 1);
    EXPECT_EQ(settings.cash_drawer.casboport, "COM2");
    EXPECT_EQ(settings.cash_drawer.casboctra, 27);
    EXPECT_EQ(settings.cash_drawer.casboctrb, 0);
    EXPECT_EQ(settings.customer_display.vascossctrd, 10);
}

TEST_F(CheckoutCoreTest, CashDrawerOpensOnlyWhenEnabled) {
    PseudoTerminal pty;
    EnvSetting port{"RETAIL_PORT_COM1"};
    port.set(pty.slave_path());
    sysset("vascasboin", "casboport", "com1");
    for (const char* key : {"casboctra", "casboctrb", "casboctrc", "casboctrd"}) sysset("vascasboin", key, "1");

    // With 自动打开钱箱 at 0 nothing is sent, so the four bytes read later come only from the second
    // open.
    info("自动打开钱箱", "0");
    till::load_receipt_settings(db);
    till::open_cash_drawer();   // would send 1 1 1 1

    // The other codes fall back to their defaults.
    for (const char* key : {"casboctrb", "casboctrc", "casboctrd"})
        ASSERT_TRUE(platform::files::ini_delete_key(platform::files::program_path("sysset.ini"), "vascasboin", key));
    sysset("vascasboin", "casboctra", "27.9");
    info("自动打开钱箱", "1");
    till::load_receipt_settings(db);
    till::open_cash_drawer();

    // casboctra 27.9 is cut to 27, and the deleted keys give their defaults 0, 60 and 255.
    EXPECT_EQ(pty.read_bytes(4), bytes_of({27, 0, 60, 255}));
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(CheckoutCoreTest, CustomerDisplayShowsOnlyWhenAttached) {
    PseudoTerminal pty;
    EnvSetting port{"RETAIL_PORT_COM3"};
    port.set(pty.slave_path());
    sysset("vascossigin", "vascossport", "COM3");

    // With uscossowe missing, and then 0, nothing reaches the port, so the read below sees only
    // the third text.
    till::load_device_settings();   // uscossowe missing
    till::send_to_customer_display("missing");
    sysset("possale", "uscossowe", "0");
    till::load_device_settings();
    till::send_to_customer_display("zero");

    sysset("possale", "uscossowe", "1");
    till::load_device_settings();
    const std::string text = "12.50;20.00;7.50;0.00";
    till::send_to_customer_display(text);
    // Five control bytes frame the text: the vascretctrt and vascossctra..c defaults before it,
    // and vascossctrd after it.
    EXPECT_EQ(pty.read_bytes(text.size() + 5), bytes_of({12, 27, 81, 65}) + text + bytes_of({13}));
    EXPECT_TRUE(prompts.shown().empty());
}

// COM9 has no RETAIL_PORT mapping and casboctrd 256 is out of range. Each failure is shown once as
// an Error message and throws nothing, so the drawer still gets tried after the display fails.
TEST_F(CheckoutCoreTest, DeviceErrorIsShownOnceAndTheTillGoesOn) {
    sysset("possale", "uscossowe", "1");
    sysset("vascossigin", "vascossport", "COM9");
    sysset("vascasboin", "casboport", "COM1");
    sysset("vascasboin", "casboctrd", "256");
    info("自动打开钱箱", "1");
    till::load_receipt_settings(db);

    till::send_to_customer_display("1.00");
    till::open_cash_drawer();

    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find("COM9"), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[1].text.find("256"), std::string::npos) << messages[1].text;
    for (const auto& shown : messages) EXPECT_EQ(shown.icon, platform::ui::MessageIcon::Error);
}

// ---- the new sale

void fill(ListModel& list) {
    // Column 0 gets "1" and every later column "x", so a list that is left uncleared shows up as a
    // non-zero row count.
    const int row = list.add_row("1");
    for (int column = 1; column < list.column_count(); ++column) list.set_cell(row, column, "x");
}

TEST_F(CheckoutCoreTest, NewSaleClearsTheSaleButKeepsCustomerAndWarehouse) {
    SaleScreen screen = started();
    screen.销售日期框1 = common::DateTime{2009, 3, 7, 9, 5, 3};
    screen.业务员 = "王导购";
    screen.营业员 = "李营业";
    screen.客户编号 = "KH0001";
    screen.客户名称 = "老客户";
    screen.分仓 = "二号仓";
    screen.商品编码 = "6901";
    screen.商品数量 = "3";
    screen.会员编号 = "M001";
    screen.会员名称 = "张三";
    screen.合计数量 = "3.00";
    screen.合计金额 = "30.00";
    screen.商品金额 = "10.00";
    screen.销售折扣金额 = "优惠折扣：1.00";
    screen.销售会员返现 = "返现：[A]5.00";
    screen.前台会员标签1 = "会员编号：M001";
    screen.前台会员标签6 = "帐户余额：99";
    screen.member_panel_visible = true;
    screen.editing_existing_sale = 1;
    screen.member_selected = 1;
    screen.单据编号 = "old";
    screen.focus = "会员名称";
    for (ListModel* list :
         {&screen.销售商品列表框1, &screen.赠品列表框1, &screen.应收框, &screen.实收框, &screen.应付框, &screen.实付框})
        fill(*list);
    till::PaymentState& payment = screen.payment;
    for (std::string* text : {&payment.receivable_total, &payment.received_total, &payment.payable_total,
                              &payment.paid_total, &payment.payment_method, &payment.sale_remark,
                              &payment.tendered_amount, &payment.change_amount, &payment.rounding_amount})
        *text = "9";
    payment.voucher_amount = "5.00";
    payment.card_amount = "6.00";
    payment.payment_confirmed = 1;
    payment.print_receipt = 1;

    // Read before the reset; the new sale must take this same number, so reading it here does not
    // use it up.
    const std::string preview = common::next_document_number(db, "客户结帐");
    till::start_new_sale(screen, db);

    EXPECT_FALSE(screen.member_panel_visible);
    // A till left open since 2009: the new sale is dated today.
    EXPECT_EQ(screen.销售日期, common::date_text(common::now_local()));
    EXPECT_EQ(screen.操作员, login);
    for (const ListModel* list :
         {&screen.销售商品列表框1, &screen.赠品列表框1, &screen.应收框, &screen.实收框, &screen.应付框, &screen.实付框})
        EXPECT_EQ(list->row_count(), 0);
    EXPECT_EQ(screen.editing_existing_sale, 0);
    EXPECT_EQ(screen.member_selected, 0);
    EXPECT_EQ(payment.payment_confirmed, 0);
    EXPECT_EQ(payment.print_receipt, 0);
    EXPECT_EQ(screen.合计数量, "0.00");
    EXPECT_EQ(screen.商品数量, "1");
    for (const std::string* text : {&payment.receivable_total, &payment.received_total, &payment.payable_total,
                                    &payment.paid_total, &payment.payment_method, &payment.sale_remark,
                                    &payment.tendered_amount, &payment.change_amount, &payment.rounding_amount})
        EXPECT_EQ(*text, "");
    // The voucher and card amounts survive the reset, unlike the other payment texts.
    EXPECT_EQ(payment.voucher_amount, "5.00");
    EXPECT_EQ(payment.card_amount, "6.00");
    EXPECT_EQ(screen.商品编码, "");
    EXPECT_EQ(screen.会员编号, "");
    EXPECT_EQ(screen.会员名称, "");
    EXPECT_EQ(screen.合计金额, "0.00");
    EXPECT_EQ(screen.商品金额, "0.00");
    EXPECT_EQ(screen.销售折扣金额, "优惠折扣：0.00");
    EXPECT_EQ(screen.销售会员返现, "返现金额:0.00");
    EXPECT_EQ(screen.前台会员标签1, "会员编号：");
    EXPECT_EQ(screen.前台会员标签2, "会员名称：");
    EXPECT_EQ(screen.前台会员标签3, "会员级别：");
    EXPECT_EQ(screen.前台会员标签4, "会员积分：");
    EXPECT_EQ(screen.前台会员标签5, "会员折扣：");
    EXPECT_EQ(screen.前台会员标签6, "帐户余额：");
    EXPECT_FALSE(preview.empty());
    EXPECT_EQ(screen.单据编号, preview);
    EXPECT_EQ(screen.focus, "商品编码");

    // Kept: the customer, the warehouse and, with cleardaogou and clearyinye
    // unset, the guide and the clerk.
    EXPECT_EQ(screen.客户编号, "KH0001");
    EXPECT_EQ(screen.客户名称, "老客户");
    EXPECT_EQ(screen.分仓, "二号仓");
    EXPECT_EQ(screen.业务员, "王导购");
    EXPECT_EQ(screen.营业员, "李营业");

    // The columns survive: later routines find them by title.
    EXPECT_EQ(screen.销售商品列表框1.column_count(), 15);
    for (const char* title : {"条形码", "商品名称", "产品批号", "包装规格", "数量", "单位", "单价", "折扣", "金额",
                              "规格编号", "商品编号", "备注", "生产日期", "有效期至"})
        EXPECT_GT(screen.销售商品列表框1.column_index(title), 0) << title;
    EXPECT_EQ(screen.实收框.column_index("收付方式"), 3);
    EXPECT_EQ(screen.应付框.column_index("结转状态"), 4);
}

TEST_F(CheckoutCoreTest, NewSaleEmptiesGuideAndClerkWhenTheSettingsSaySo) {
    // cleardaogou alone clears only 业务员. 营业员 follows clearyinye, and any non-zero value ("2" here)
    // clears it.
    sysset("possale", "cleardaogou", "1");
    SaleScreen screen = started();
    screen.业务员 = "王导购";
    screen.营业员 = "李营业";
    till::start_new_sale(screen, db);
    EXPECT_EQ(screen.业务员, "");
    EXPECT_EQ(screen.营业员, "李营业");

    sysset("possale", "clearyinye", "2");
    screen = started();
    screen.营业员 = "李营业";
    till::start_new_sale(screen, db);
    EXPECT_EQ(screen.营业员, "");
}

TEST(ClockText, IsTheLocalTimeInHoursMinutesSeconds) {
    // HH:MM:SS, eight characters with colons at positions 2 and 5, and parseable as a time.
    const std::string text = till::clock_text();
    ASSERT_EQ(text.size(), 8u) << text;
    EXPECT_EQ(text[2], ':');
    EXPECT_EQ(text[5], ':');
    EXPECT_TRUE(common::parse_datetime(text).has_value()) << text;
}

} // namespace
