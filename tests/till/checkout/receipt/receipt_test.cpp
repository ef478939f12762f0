// The receipt on real databases: what it reads from the shop, the dispatch
// after a sale (form print or small receipt, then the drawer), the reprint of
// a stored checkout and its refusals, and real PDFs through the till's
// receipt printer.
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "db/installation_data.h"
#include "db/schema.h"
#include "platform/db/database.h"
#include "platform/files/error_log_file.h"
#include "platform/files/ini_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/prepared_content.h"
#include "tests/support/program_hooks.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_db.h"
#include "till/checkout/receipt.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"
#include "till/checkout/ui/receipt_printer.h"
#include "till/posting/pay.h"
#include "till/posting/posting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using platform::db::Database;
using platform::text::money_text;
using platform::text::number_text;
using platform::text::to_number;
using Values = std::vector<std::pair<std::string, std::string>>;

// These barcodes are the ones SetUp gives goods A and B in their stock rows.
constexpr const char* water_barcode = "6900000000011";
constexpr const char* crisps_barcode = "6900000000028";
// The sale date of every screen built by sale().
const common::DateTime sale_date{2024, 3, 7, 10, 15, 0};

using testsupport::EnvSetting;

// Records what would have gone to the printers and the drawer, in order.
class RecordingDevices : public till::ReceiptDevices {
public:
    // One entry per form print: the connection handle, the form name and the document number, in
    // call order.
    struct FormPrint {
        std::string handle, form, number;
    };
    // All three devices append here, so a test can check the order of print and drawer, not just
    // which ones were called.
    std::vector<std::string> calls;   // "receipt", "form", "drawer"
    std::vector<platform::print::TextDocument> receipts;
    std::vector<FormPrint> forms;

    void print_receipt(const platform::print::TextDocument& receipt) override {
        calls.push_back("receipt");
        receipts.push_back(receipt);
    }
    void print_form(const std::string& handle, const std::string& form, const std::string& number) override {
        calls.push_back("form");
        forms.push_back({handle, form, number});
    }
    void open_cash_drawer() override { calls.push_back("drawer"); }
};

// The discount is per unit and is added to the price in sale(): 3 × 2.5 + (-0.5) × 3 = 6.00.
struct Line {
    std::string item, name, barcode, batch;
    double quantity = 1, price = 0, discount = 0;
};

class ReceiptTest : public testsupport::ProgramTest {
protected:
    testsupport::TestDatabase test_db;
    Database& db = test_db.db();
    EnvSetting home{"RETAIL_HOME"};
    EnvSetting printer_env{"RETAIL_PRINTER"};
    platform::ui::ScriptedPrompter prompts;
    platform::ui::PrompterScope prompter_scope{prompts};
    std::vector<std::string> error_dialogs;

    // RETAIL_HOME points at the test folder before the lib files are written there: an error log,
    // the cashier as current user, then the installed database content. Statements reported
    // through the error dialog hook are collected, and TearDown fails on any. Goods A gets 20 in
    // stock without a batch and B gets 5 in batch B1. Receipt settings load last so they read the
    // filled database; tests that change those settings load them again.
    void SetUp() override {
        home.set(test_db.folder());
        std::filesystem::create_directories(test_db.folder() + "/lib");
        ASSERT_TRUE(platform::files::create_error_log(test_db.folder() + "/lib/errorlog.dat"));
        common::UserInfoRecord user;
        user.store_name = "城南店";
        user.login_name = db::cashier_login;
        user.role = db::cashier_role;
        ASSERT_TRUE(common::write_current_user(test_db.folder() + "/lib/userinfo.dat", user));
        const std::string filled = testsupport::fill_test_database(test_db, testsupport::Content::Installed);
        ASSERT_TRUE(filled.empty()) << filled;
        common::set_error_dialog_window(
            [this](const std::string&, const std::string& statement) { error_dialogs.push_back(statement); });

        insert("商品", {{"商品编号", "A"}, {"商品名称", "矿泉水"}, {"单位", "瓶"}, {"条形码", water_barcode}});
        insert("商品", {{"商品编号", "B"}, {"商品名称", "薯片"}, {"单位", "袋"}, {"条形码", crisps_barcode}});
        stock("A", water_barcode, "", "20");
        stock("B", crisps_barcode, "B1", "5");
        till::load_receipt_settings(db);
    }

    void TearDown() override {
        // gtest evaluates the streamed message only when the check fails, so front() is reached
        // only when the list is non-empty.
        EXPECT_TRUE(error_dialogs.empty()) << error_dialogs.front();
        ProgramTest::TearDown();
    }

    // On failure the assertion reports the statement that was run along with the database's error
    // text.
    void insert(const std::string& table, const Values& values) {
        ASSERT_TRUE(common::db_insert(db, table, common::sql_values(db, table, values)))
            << common::last_statement() << ": " << db.last_error();
    }
    void stock(const std::string& item, const std::string& barcode, const std::string& batch,
               const std::string& quantity) {
        insert("shop_num_hp", {{"商品编号", item},
                               {"分仓", db::main_warehouse},
                               {"条形码", barcode},
                               {"产品批号", batch},
                               {"单位", "个"},
                               {"数量", quantity}});
    }
    // This updates the existing system_info row of an item. An item that needs several rows, such
    // as the other-info lines, is inserted instead.
    void set_info(const std::string& item, const std::string& value) {
        ASSERT_TRUE(common::db_update(db, "system_info", common::sql_assign(db, "system_info", {{"项目值", value}}),
                                      common::sql_eq(db, "项目", item)));
    }
    void sysset(const std::string& key, const std::string& value) {
        // Keys go to the possale section of sysset.ini in the test folder, where the dispatch and
        // subheading are read from.
        ASSERT_TRUE(platform::files::ini_write(test_db.folder() + "/sysset.ini", "possale", key, value));
    }

    // A sale on the till, with the receipt asked for.
    till::SaleScreen sale(const std::vector<Line>& lines) {
        // Builds the screen as if rung up: a fresh number from the 客户结帐 sequence, the walk-in
        // customer, the main warehouse, and operator 0007 on till 3. Each row is keyed by its
        // 1-based position. Its amount is price × quantity + discount × quantity, and the amounts
        // are summed into 合计金额. print_receipt = 1 asks for a receipt.
        till::SaleScreen screen;
        screen.单据编号 = common::next_document_number(db, "客户结帐");
        screen.销售日期框1 = sale_date;
        screen.销售日期 = common::date_text(sale_date);
        screen.操作员 = db::cashier_login;
        screen.客户编号 = db::walk_in_customer_number;
        screen.客户名称 = db::walk_in_customer_name;
        screen.分仓 = db::main_warehouse;
        screen.operator_number = "0007";
        screen.till_number = "3";
        platform::ui::ListModel& grid = screen.销售商品列表框1;
        double total = 0;
        for (const Line& line : lines) {
            const int row = grid.add_row(std::to_string(grid.row_count() + 1));
            const double amount = line.price * line.quantity + line.discount * line.quantity;
            grid.set_cell(row, "商品编号", line.item);
            grid.set_cell(row, "商品名称", line.name);
            grid.set_cell(row, "条形码", line.barcode);
            grid.set_cell(row, "产品批号", line.batch);
            grid.set_cell(row, "单位", "个");
            grid.set_cell(row, "数量", number_text(line.quantity));
            grid.set_cell(row, "单价", money_text(line.price));
            grid.set_cell(row, "折扣", number_text(line.discount));
            grid.set_cell(row, "金额", money_text(amount));
            total += amount;
        }
        screen.合计金额 = money_text(total);
        screen.payment.print_receipt = 1;
        return screen;
    }

    // What the cashier confirms in the payment window: the method, the cash
    // tendered, the card and voucher parts of a combined payment, the
    // rounding and the receivable it leaves (empty: the sale total). An
    // empty tendered amount is the amount due, as the window opens with it.
    struct Payment {
        std::string method, tendered, card, voucher, rounding, receivable;
    };
    // The sale paid through the pay command; the numbers it was stored under.
    till::PostingResult pay(till::SaleScreen& screen, const Payment& p) {
        // The receivable defaults to the sale total and the tendered amount to the receivable.
        till::PaymentState& state = screen.payment;
        state.payment_method = p.method;
        state.receivable_total = p.receivable.empty() ? screen.合计金额 : p.receivable;
        state.tendered_amount = p.tendered.empty() ? state.receivable_total : p.tendered;
        state.change_amount = "0.00";
        state.card_amount = p.card;
        state.voucher_amount = p.voucher;
        state.rounding_amount = p.rounding;
        // The tender the window would have checked, from the same parts.
        const auto amount = [](const std::string& text) { return platform::text::to_number(text); };
        // The tender starts as Combined on the receivable. It becomes Cash, Voucher or Card when
        // the method text equals that method's name. A single method puts the whole tendered
        // amount in its own part; Combined takes the tendered amount as cash and adds the card and
        // voucher parts.
        till::Tender tender{till::PaymentMethod::Combined, amount(state.receivable_total)};
        for (const auto method : {till::PaymentMethod::Cash, till::PaymentMethod::Voucher, till::PaymentMethod::Card})
            if (p.method == till::payment_method_name(method)) tender.method = method;
        const double tendered = amount(state.tendered_amount);
        switch (tender.method) {
        case till::PaymentMethod::Cash: tender.cash = tendered; break;
        case till::PaymentMethod::Voucher: tender.voucher = tendered; break;
        case till::PaymentMethod::Card: tender.card = tendered; break;
        case till::PaymentMethod::Combined:
            tender.cash = tendered;
            tender.card = amount(p.card);
            tender.voucher = amount(p.voucher);
            break;
        }
        state.tender = tender;
        state.payment_confirmed = 1;
        // Only once the state is marked confirmed is the sale stored; the returned posting carries
        // the checkout and delivery numbers it was stored under.
        const till::PaidSale paid = till::store_paid_sale(screen, db);
        EXPECT_TRUE(paid.ok);
        return paid.posting;
    }
    till::PostingResult pay_cash(till::SaleScreen& screen) {
        // Cash for exactly the sale total, with no rounding.
        return pay(screen, {"现金", screen.合计金额, "", "", "", ""});
    }

    // The shop's member, with `balance` on the card.
    void add_member(const std::string& balance) {
        insert("会员", {{"会员编号", "M001"},
                        {"会员名称", "王芳"},
                        {"会员状态", "正常"},
                        {"分类码", "HY01"},
                        {"帐户金额", balance}});
    }
    // Sets the selection flag and copies the number and name that add_member stores, so add_member
    // must have run for the member to exist.
    static void attach_member(till::SaleScreen& screen) {
        screen.member_selected = 1;
        screen.会员编号 = "M001";
        screen.会员名称 = "王芳";
    }

    void round_off(const std::string& checkout, const std::string& amount) {
        // A settled sales checkout with a rounding amount. receipt_content finds the rounding by
        // checkout number, as the JZ1 and JZ2 rows below show.
        insert("客户结帐_ml", {{"客户结帐单编号", checkout},
                               {"结帐状态", "已结帐"},
                               {"结帐类型", "销售商品"},
                               {"抹零金额", amount},
                               {"结帐日期", "2024-03-07"}});
    }

    // The chooser as the cashier answers it, remembering what it was asked.
    struct Chooser {
        // Keeps only the last question asked. A reply of "1|number|*|*" picks that checkout, while
        // "" or "0|||" picks nothing.
        explicit Chooser(std::string answer) : reply(std::move(answer)) {}
        std::string reply;
        std::vector<std::string> asked;   // handle, form, initial text
        std::string operator()(const std::string& handle, const std::string& form, const std::string& initial) {
            asked = {handle, form, initial};
            return reply;
        }
    };
    till::SalesDocumentChooser chooser(Chooser& chooser) {
        // The function captures the Chooser by reference, so the Chooser must outlive every call
        // made through it.
        return
            [&chooser](const std::string& h, const std::string& f, const std::string& i) { return chooser(h, f, i); };
    }
};

std::vector<Line> two_lines() {
    // 0.50 off each of three bottles: the checkout line stores 其他 -1.50.
    return {{"A", "矿泉水", water_barcode, "", 3, 2.5, -0.5}, {"B", "薯片", crisps_barcode, "B1", 1, 8, 0}};
}

// A file that cannot be opened yields no bytes, so head stays five NUL characters and the check is
// false.
bool is_pdf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    return head == "%PDF-";
}

TEST_F(ReceiptTest, TheReceiptReadsTheShopsTextsBarcodesAndRounding) {
    // The middle footer is not set here, and it comes back empty in the content.
    set_info("小票主标题", "城南便利店");
    set_info("小票尾标一", "谢谢惠顾");
    set_info("小票尾标三", "欢迎再来");
    set_info("小票左边距", "2.5");
    set_info("小票字体大小", "14");
    insert("system_info", {{"项目", "小票其他信"}, {"项目值", "地址: 城南路1号"}});
    insert("system_info", {{"项目", "小票其他信"}, {"项目值", "电话: 12345678"}});
    // The subheading is read from sysset.ini rather than system_info.
    sysset("subheading", "会员日九五折");
    till::load_receipt_settings(db);
    // Only JZ1's 0.50 may be read; the 9 on JZ2 belongs to another checkout.
    round_off("JZ1", "0.50");
    insert("客户结帐_ml",
           {{"客户结帐单编号", "JZ2"}, {"结帐状态", "已结帐"}, {"结帐类型", "销售商品"}, {"抹零金额", "9"}});

    // The water row has no barcode on the screen, so its barcode comes from the stock row; Z9 has
    // no stock row at all.
    till::SaleScreen screen = sale({{"A", "矿泉水", "", "", 1, 2.5, 0}, {"Z9", "没有库存的商品", "", "", 1, 1, 0}});
    till::SmallReceiptRequest request;
    request.width = 32;
    request.warehouse = db::main_warehouse;
    request.checkout_number = "JZ1";
    request.goods = &screen.销售商品列表框1;
    const common::DateTime at{2024, 3, 7, 9, 5, 3};
    const till::ReceiptContent content = till::receipt_content(db, request, at);

    EXPECT_EQ(content.title, "城南便利店");
    EXPECT_EQ(content.subheading, "会员日九五折");
    ASSERT_EQ(content.goods.size(), 2u);
    EXPECT_EQ(content.goods[0].barcode, water_barcode);
    EXPECT_EQ(content.goods[1].barcode, "Z9");   // no stock row: the item number
    EXPECT_NEAR(to_number(content.rounding), 0.5, 1e-9);
    EXPECT_EQ(content.footers, (std::vector<std::string>{"谢谢惠顾", "", "欢迎再来"}));
    EXPECT_EQ(content.other_lines, (std::vector<std::string>{"地址: 城南路1号", "电话: 12345678"}));

    // The document is named after the checkout and takes the shop's title and font from the
    // settings: 宋体, bold, at the size 14 set above, with a 2.5 mm left margin.
    const platform::print::TextDocument document = till::receipt_document(content, till::receipt_settings());
    EXPECT_EQ(document.document_name, "打印-JZ1");
    EXPECT_EQ(document.title, "城南便利店");
    EXPECT_EQ(document.title_font.name, "宋体");
    EXPECT_EQ(document.title_font.size, 14);
    EXPECT_TRUE(document.title_font.bold);
    EXPECT_EQ(document.left_margin_mm, 2.5);
    EXPECT_EQ(document.width, 32);
    ASSERT_GE(document.lines.size(), 3u);
    EXPECT_EQ(document.lines[0], "会员日九五折");
    EXPECT_EQ(document.lines[8], "Z9/没有库存的商品");   // no stock row: the item number
    // The last six lines: the blank before the footers, then the two set footers centred with 12
    // spaces (8 columns at 32), with the empty one dropped. After them come the rule and the other
    // lines; "电话: 12345678" is 14 columns wide and so gets 9 spaces.
    const std::vector<std::string> tail(document.lines.end() - 6, document.lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "            谢谢惠顾", "            欢迎再来", std::string(32, '-'),
                                              "        地址: 城南路1号", "         电话: 12345678"}));
}

// A goods sold by the bottle and by the case under one goods number: each
// line names the barcode of the row it was rung up from, whichever of the
// warehouse's rows comes first.
TEST_F(ReceiptTest, EachLineNamesTheBarcodeItWasRungUpFrom) {
    const std::string case_barcode = "6900000000097";
    // A second stock row for A under the case barcode, added after the bottle row from SetUp.
    stock("A", case_barcode, "", "4");
    till::SaleScreen screen =
        sale({{"A", "矿泉水", case_barcode, "", 1, 34.2, 0}, {"A", "矿泉水", water_barcode, "", 2, 1.5, 0}});
    till::SmallReceiptRequest request;
    request.warehouse = db::main_warehouse;
    request.checkout_number = "JZ1";
    request.goods = &screen.销售商品列表框1;
    const till::ReceiptContent content = till::receipt_content(db, request, {2024, 3, 7, 9, 5, 3});
    ASSERT_EQ(content.goods.size(), 2u);
    EXPECT_EQ(content.goods[0].barcode, case_barcode);
    EXPECT_EQ(content.goods[1].barcode, water_barcode);
}

TEST_F(ReceiptTest, TheDispatchFollowsPrinttamode) {
    const struct {
        int print_receipt;
        std::optional<std::string> printtamode;   // nullopt: no key
        std::vector<std::string> calls;
    } cases[] = {
        {0, "1", {}},
        {0, "0", {}},
        {1, "1", {"form", "drawer"}},
        {1, "1.0", {"form", "drawer"}},
        {1, "0", {"receipt", "drawer"}},
        {1, "", {"receipt", "drawer"}},
        {1, std::nullopt, {"receipt", "drawer"}},
        {1, "2", {"receipt", "drawer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.print_receipt) + " " + c.printtamode.value_or("<none>"));
        // The ini file persists across iterations, so each case either writes the key or deletes
        // it.
        if (c.printtamode) sysset("printtamode", *c.printtamode);
        else platform::files::ini_delete_key(test_db.folder() + "/sysset.ini", "possale", "printtamode");

        till::SaleScreen screen = sale(two_lines());
        screen.payment.print_receipt = c.print_receipt;
        screen.payment.payment_method = "现金";
        screen.payment.tendered_amount = "20";
        screen.payment.change_amount = "6.5";
        RecordingDevices devices;
        // Nothing is paid or stored here; the receipt is built from the screen and its payment
        // texts.
        till::print_checkout_receipt(screen, db, devices);
        // With print_receipt 0 nothing happens, not even the drawer. printtamode read as 1 ("1" or
        // "1.0") sends the form print; any other value or a missing key sends the small receipt.
        // The drawer follows either print.
        EXPECT_EQ(devices.calls, c.calls);

        if (!devices.forms.empty()) {
            EXPECT_EQ(devices.forms[0].form, "客户结帐");
            EXPECT_EQ(devices.forms[0].number, screen.单据编号);
            Database attached;
            // The handle given to the form printer must be one attach_connection can open.
            EXPECT_TRUE(platform::db::attach_connection(devices.forms[0].handle, attached));
        }
        if (!devices.receipts.empty()) {
            const auto& lines = devices.receipts[0].lines;
            EXPECT_EQ(devices.receipts[0].document_name, "打印-" + screen.单据编号);
            // No subheading is set here, so the receipt opens on operator and number. The tendered
            // 20 and change 6.5 appear to two places.
            EXPECT_EQ(lines[0], "0007 " + screen.单据编号);
            EXPECT_NE(std::find(lines.begin(), lines.end(), "付款:        现金          20.00"), lines.end());
            EXPECT_NE(std::find(lines.begin(), lines.end(), "找零:        现金           6.50"), lines.end());
        }
    }
}

TEST_F(ReceiptTest, AReprintRebuildsTheStoredCheckoutAndLeavesTheDrawerShut) {
    // A cash sale of 14.00 rounded off by 0.50: 13.50 and the 0.50 rounding
    // both came in as cash.
    till::SaleScreen screen = sale(two_lines());
    const till::PostingResult posted = pay(screen, {"现金", "13.50", "", "", "0.50", "13.50"});

    till::SaleScreen till_screen;
    till_screen.operator_number = "0007";
    till_screen.till_number = "3";
    Chooser choose{"1|" + posted.checkout_number + "|*|*"};
    RecordingDevices devices;
    // This screen only supplies the operator and till for the header; the goods and payment come
    // from the stored checkout.
    EXPECT_EQ(till::reprint_checkout_receipt(till_screen, db, devices, chooser(choose)), till::ReprintOutcome::printed);

    ASSERT_EQ(choose.asked.size(), 3u);
    EXPECT_EQ(choose.asked[1], "客户结帐");
    EXPECT_EQ(choose.asked[2], "");
    Database attached;
    // The chooser receives a connection handle that attach_connection accepts, the form name and
    // an empty initial text.
    EXPECT_TRUE(platform::db::attach_connection(choose.asked[0], attached));

    // A reprint sends only the receipt and never opens the drawer.
    EXPECT_EQ(devices.calls, (std::vector<std::string>{"receipt"}));   // no drawer
    ASSERT_EQ(devices.receipts.size(), 1u);
    std::vector<std::string> lines = devices.receipts[0].lines;
    ASSERT_GT(lines.size(), 2u);
    // The date line is the time of the reprint, so it is matched by pattern and then replaced with
    // a placeholder.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d{4}-\d{1,2}-\d{1,2} \d\d:\d\d:\d\d)"))) << lines[1];
    lines[1] = "<now>";
    // Totals traced: quantity 3 + 1 = 4.00, pieces 2.00, and 6.00 + 8.00 = 14.00. The discount of
    // 1.50 comes from -0.5 × 3.
    const std::vector<std::string> expected = {
        "0007 " + posted.checkout_number,
        "<now>",
        "收银机: 3           收银员: 0007",
        std::string(32, '-'),
        "货号/品名       单价  数量  小计",
        "6900000000011/矿泉水",
        "                2.50   3    6.00",
        "6900000000028/薯片",
        "                8.00   1    8.00",
        std::string(32, '-'),
        "数量: 4.00 件数: 2.00",
        "合计: 14.00",
        // What the customer paid, not the cash rows with the rounding's in them.
        "付款:        现金          13.50",
        "折扣:        现金           1.50",
        "抹零:        现金           0.50",
        "找零:        现金           0.00",
        "",
        "",
    };
    EXPECT_EQ(lines, expected);
    // Focus returns to the item code box after the reprint.
    EXPECT_EQ(till_screen.focus, "商品编码");
}

TEST_F(ReceiptTest, AReprintShowsWhatEachMethodTookIn) {
    const struct {
        Payment payment;
        std::vector<std::string> payment_lines;
    } cases[] = {
        {{"储值卡", "", "", "", "", ""}, {"付款:        储值卡        14.00"}},
        {{"代金券", "", "", "", "", ""}, {"付款:        代金券        14.00"}},
        {{"联合结帐", "6", "8", "0", "", ""},
         {"联合结帐:", "付款额:      现金           6.00", "储值卡:      储值卡         8.00",
          "代金券:      代金券         0.00"}},
    };
    // Every case sells to member M001, who holds 100 on the card.
    add_member("100");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payment.method);
        till::SaleScreen screen = sale(two_lines());
        attach_member(screen);
        const till::PostingResult posted = pay(screen, c.payment);
        Chooser choose{"1|" + posted.checkout_number + "|*|*"};
        RecordingDevices devices;
        till::reprint_checkout_receipt(screen, db, devices, chooser(choose));
        ASSERT_EQ(devices.receipts.size(), 1u);
        const auto& lines = devices.receipts[0].lines;
        const std::vector<std::string> shown(lines.begin() + 12,
                                             lines.begin() + 12 + static_cast<long>(c.payment_lines.size()));
        EXPECT_EQ(shown, c.payment_lines);
    }
}

TEST_F(ReceiptTest, AReprintOfAReturnedSaleIsRefused) {
    const struct {
        std::string return_state;
        bool refused;
    } cases[] = {{"已处理", true}, {"已锁定", true}, {"未处理", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.return_state);
        till::SaleScreen screen = sale(two_lines());
        const till::PostingResult posted = pay_cash(screen);
        // The return is tied to the sale through the delivery number the posting stored.
        insert("销售退货", {{"销售退货单编号", "TH-" + posted.checkout_number},
                            {"状态", c.return_state},
                            {"销售送货单编号", posted.delivery_number}});

        // The prompter lives for the whole test, so each case clears it before counting messages.
        prompts.clear();
        Chooser choose{"1|" + posted.checkout_number + "|*|*"};
        RecordingDevices devices;
        const till::ReprintOutcome outcome = till::reprint_checkout_receipt(screen, db, devices, chooser(choose));
        // States 已处理 and 已锁定 refuse with one warning and no device call; 未处理 prints as usual.
        if (c.refused) {
            EXPECT_EQ(outcome, till::ReprintOutcome::returned);
            EXPECT_TRUE(devices.calls.empty());
            ASSERT_EQ(prompts.messages().size(), 1u);
            EXPECT_EQ(prompts.messages()[0].text, "此销售单已经退货，不能再次打印！");
            EXPECT_EQ(prompts.messages()[0].icon, platform::ui::MessageIcon::Warning);
        } else {
            EXPECT_EQ(outcome, till::ReprintOutcome::printed);
            EXPECT_EQ(devices.calls, (std::vector<std::string>{"receipt"}));
            EXPECT_TRUE(prompts.messages().empty());
        }
        EXPECT_EQ(screen.focus, "商品编码");
    }
}

TEST_F(ReceiptTest, NothingChosenOrNotSettledPrintsNothingAndARefusalIsTold) {
    till::SaleScreen parked_screen = sale(two_lines());
    // Parking gives the sale a checkout number but leaves it unsettled.
    const till::PostingResult parked = till::park_current_sale(parked_screen, db);
    // "" and "0|||" pick nothing. A parked checkout, an unknown number and a number containing
    // quotes all find no settled checkout and are refused.
    const struct {
        std::string reply;
        till::ReprintOutcome outcome;
    } cases[] = {
        {"", till::ReprintOutcome::nothing_chosen},
        {"0|||", till::ReprintOutcome::nothing_chosen},
        {"1|" + parked.checkout_number + "|*|*", till::ReprintOutcome::not_settled},
        {"1|JZ-none|*|*", till::ReprintOutcome::not_settled},
        {"1|x' or '1'='1|*|*", till::ReprintOutcome::not_settled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        till::SaleScreen screen;
        Chooser choose{c.reply};
        RecordingDevices devices;
        prompts.clear();
        EXPECT_EQ(till::reprint_checkout_receipt(screen, db, devices, chooser(choose)), c.outcome);
        EXPECT_TRUE(devices.calls.empty());
        // A refused reprint says so; nothing chosen says nothing.
        if (c.outcome == till::ReprintOutcome::not_settled) {
            ASSERT_EQ(prompts.messages().size(), 1u);
            EXPECT_EQ(prompts.messages()[0].text, till::reprint_refused);
        } else {
            EXPECT_TRUE(prompts.messages().empty());
        }
        // Every outcome, refusals included, hands focus back to the item code box.
        EXPECT_EQ(screen.focus, "商品编码");
    }
}

TEST_F(ReceiptTest, AReceiptThatCannotBePrintedIsToldToTheCashier) {
    testsupport::qt_app();
    testsupport::EnvSetting printer{"RETAIL_PRINTER"};
    // The PDF path lies in a folder that cannot be created, so the print fails and the cashier is
    // told once.
    printer.set("PDF:/proc/no-such-folder/receipt.pdf");
    platform::print::TextDocument receipt;
    receipt.lines = {"x"};
    till::receipt_printer().print_receipt(receipt);
    ASSERT_EQ(prompts.messages().size(), 1u);
    // The check is a starts-with test, so the message may carry detail after the fixed text.
    EXPECT_EQ(prompts.messages()[0].text.rfind(till::receipt_print_failed, 0), 0u) << prompts.messages()[0].text;

    prompts.clear();
    // A writable path afterwards prints silently, which shows the earlier message came from the
    // failure.
    printer.set("PDF:" + test_db.folder() + "/fine.pdf");
    till::receipt_printer().print_receipt(receipt);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ReceiptTest, TheTillsPrinterWritesPdfsForASaleAndAReprint) {
    testsupport::qt_app();
    till::SaleScreen screen = sale(two_lines());
    // The sale is stored from a cash payment; the tendered and change texts are then changed on
    // the screen. The sale receipt reads them from there.
    const till::PostingResult posted = pay_cash(screen);
    screen.payment.tendered_amount = "20";
    screen.payment.change_amount = "6";

    const std::string sale_pdf = test_db.folder() + "/sale.pdf";
    // RETAIL_PRINTER of the form "PDF:path" sends the till's printer output to that file. Each
    // print gets its own file, so each one is shown to have produced a PDF.
    printer_env.set("PDF:" + sale_pdf);
    till::print_checkout_receipt(screen, db, till::receipt_printer());
    EXPECT_TRUE(is_pdf(sale_pdf));

    const std::string reprint_pdf = test_db.folder() + "/reprint.pdf";
    printer_env.set("PDF:" + reprint_pdf);
    Chooser choose{"1|" + posted.checkout_number + "|*|*"};
    EXPECT_EQ(till::reprint_checkout_receipt(screen, db, till::receipt_printer(), chooser(choose)),
              till::ReprintOutcome::printed);
    EXPECT_TRUE(is_pdf(reprint_pdf));

    // With printtamode 1 the checkout goes through the form printer.
    const std::string form_pdf = test_db.folder() + "/form.pdf";
    printer_env.set("PDF:" + form_pdf);
    // With printtamode 1, the same print call goes through the form printer, which still writes to
    // the file named by RETAIL_PRINTER.
    sysset("printtamode", "1");
    till::print_checkout_receipt(screen, db, till::receipt_printer());
    EXPECT_TRUE(is_pdf(form_pdf));
}

} // namespace
