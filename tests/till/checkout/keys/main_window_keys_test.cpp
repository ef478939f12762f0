// The main till window driven as the cashier drives it, offscreen, on an
// installed demo shop: key events into its boxes and lists, its picture
// buttons and its menu; the till lock and the administrator's check in
// front of the POS settings.
#include "common/data_access.h"
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/maker/picker_dialog.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/till/checkout/main_window/till_folder.h"
#include "till/checkout/key_dispatch.h"
#include "till/checkout/line_edits.h"
#include "till/checkout/till_lock.h"
#include "till/checkout/till_settings.h"
#include "till/main_window/ui/main_till_window.h"
#include "till/main_window/ui/main_window_commands.h"
#include "till/main_window/ui/pay_command.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using platform::ui::ProgramEnded;
using platform::ui::PromptKind;
using platform::ui::ScriptedPrompter;
using platform::ui::Shown;
using till::MainTillWindow;
using till::TillCommand;
using till::TillWindow;

using Row = std::map<std::string, std::string>;

// Remembers, for every password box, whether the main window could be used
// while the box was up.
class LockWatch : public ScriptedPrompter {
public:
    QWidget* window = nullptr;
    std::vector<bool> window_enabled;

    std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                          const std::string& initial, bool password) override {
        if (window) window_enabled.push_back(window->isEnabled());
        return ScriptedPrompter::input_text(prompt, caption, initial, password);
    }
};

class MainWindowKeys : public tilltest::TillFolder {
protected:
    MainTillWindow* window = nullptr;
    int settings_opened = 0;
    QWidget* settings_owner = nullptr;

    void SetUp() override {
        TillFolder::SetUp();
        install(/*demo=*/true);
        int address = 0;
        ASSERT_EQ(common::call_login(address), 1);
        window = till::open_main_till_window();
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        till::set_till_window(TillWindow::pos_settings, {});
        till::set_payment_window({});
        TillFolder::TearDown();
    }

    template <typename T = QWidget> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* box(const char* name) const { return control<QLineEdit>(name); }
    std::string text_of(const char* name) const {
        if (auto* edit = window->findChild<QLineEdit*>(QString::fromUtf8(name))) return edit->text().toStdString();
        return control<QLabel>(name)->text().toStdString();
    }

    // A key pressed in a control; true when the control took it.
    static bool press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    // Types a code into a box and presses Enter there.
    void enter(const char* name, const std::string& typed) {
        box(name)->setText(QString::fromStdString(typed));
        press(box(name), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }

    platform::ui::ListModel& sale_grid() { return window->screen().销售商品列表框1; }

    // A demo stock row of the till's warehouse with plenty on hand, its goods
    // and its price.
    Row demo_stock_row() {
        auto records =
            db.query("select s.[ID],s.[商品编号],s.[条形码],s.[规格],s.[产品批号] from shop_num_hp s,[商品] g"
                     " where s.[商品编号]=g.[商品编号] and s.[条形码]=g.[条形码] and g.[单价]>0 and s.[数量]>50"
                     " and s.[分仓]=" +
                     db.literal(window->screen().分仓) + " order by s.[ID]");
        Row row;
        if (records.first())
            for (const char* field : {"ID", "商品编号", "条形码", "规格", "产品批号"}) row[field] = records.text(field);
        return row;
    }

    // The POS settings window as a stand-in that counts its openings and
    // saves a receipt width of 40, as the real one would save what was typed.
    void install_pos_settings_window() {
        till::set_till_window(TillWindow::pos_settings, [this](till::SaleScreen&, platform::db::Database& database,
                                                               QWidget* owner) {
            ++settings_opened;
            settings_owner = owner;
            database.execute("update system_info set [项目值]='40' where [项目]=" + database.literal("小票横打长度"));
        });
    }

    std::vector<Shown> password_boxes() const {
        std::vector<Shown> boxes;
        for (const Shown& shown : prompts.shown())
            if (shown.kind == PromptKind::InputText) boxes.push_back(shown);
        return boxes;
    }
};

// ---- goods entry through the window -------------------------------------------------

TEST_F(MainWindowKeys, EnterInTheGoodsCodeBoxAddsTheLine) {
    const Row stock = demo_stock_row();
    ASSERT_FALSE(stock.empty());
    // The smart input resolves the scanned barcode to the goods number; the
    // stock-line picker names the row.
    prompts.answer_pick("1|" + stock.at("商品编号") + "||")
        .answer_pick(stock.at("ID") + "|" + stock.at("条形码") + "|" + stock.at("规格") + "|");
    box("商品数量")->setText("2");
    enter("商品编码", stock.at("条形码"));

    ASSERT_EQ(sale_grid().row_count(), 1);
    EXPECT_EQ(sale_grid().cell(0, "商品编号"), stock.at("商品编号"));
    EXPECT_EQ(sale_grid().cell(0, "条形码"), stock.at("条形码"));
    EXPECT_EQ(sale_grid().cell(0, "数量"), "2");
    const std::string amount = sale_grid().cell(0, "金额");
    EXPECT_NE(amount, "0.00");
    // What the cashier sees afterwards.
    EXPECT_EQ(text_of("商品金额"), amount);
    EXPECT_EQ(text_of("合计金额"), amount);
    EXPECT_EQ(text_of("合计数量"), "2.00");
    EXPECT_EQ(text_of("商品编码"), "");
    EXPECT_EQ(text_of("商品数量"), "1");
    EXPECT_EQ(window->focusWidget(), box("商品编码"));
    EXPECT_EQ(control<platform::ui::ListView>("销售商品列表框1")->model()->rowCount(), 1);

    // The pickers got the code as it was scanned.
    ASSERT_GE(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].caption, "智能输入");
    EXPECT_EQ(prompts.shown()[0].arguments.at(1), stock.at("条形码"));
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(MainWindowKeys, AScannedCodeWithAQuoteStaysAValue) {
    const Row stock = demo_stock_row();
    ASSERT_FALSE(stock.empty());
    const std::string code = "69'01\" or '1'='1";
    ASSERT_TRUE(db.execute("update shop_num_hp set [条形码]=" + db.literal(code) +
                           ",[产品批号]='' where [ID]=" + stock.at("ID")));
    ASSERT_TRUE(db.execute("update [商品] set [条形码]=" + db.literal(code) +
                           " where [商品编号]=" + db.literal(stock.at("商品编号"))));
    auto count = [this](const char* table) {
        auto records = db.query(std::string("select count(*) from ") + table);
        return records.first() ? records.text(1) : std::string();
    };
    const std::string goods_rows = count("[商品]");

    // Neither picker chooses: the scanned code itself goes into the stock sum
    // and the line query, and only a stock row without a batch can match.
    prompts.answer_pick("").answer_pick("");
    enter("商品编码", code);

    // The code found its own stock row and nothing else: a quote that broke
    // out of its literal would have found no row, or every row.
    ASSERT_EQ(sale_grid().row_count(), 1);
    EXPECT_EQ(sale_grid().cell(0, "条形码"), code);
    EXPECT_EQ(sale_grid().cell(0, "商品编号"), stock.at("商品编号"));
    EXPECT_EQ(count("[商品]"), goods_rows);
    EXPECT_TRUE(prompts.messages().empty());
}

// A suite of its own: a NUL that reached the driver used to crash it, which
// would take the other tests of the program down with it.
using ScannedControlCharacters = MainWindowKeys;

TEST_F(ScannedControlCharacters, ACodeWithAByteNoBoxHoldsIsRefusedNamingTheBoxAndTheNextScanSells) {
    const Row stock = demo_stock_row();
    ASSERT_FALSE(stock.empty());
    const std::string refused = "“商品编码”含有不能保存的控制字符，请修改！";
    for (const std::string& scanned : {stock.at("条形码") + std::string(1, '\0'), "69\x1d" + stock.at("条形码")}) {
        SCOPED_TRACE(scanned);
        prompts.clear();
        box("商品数量")->setText("2");
        enter("商品编码", scanned);
        // Refused before any picker: only the message, nothing on the sale.
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Message);
        EXPECT_EQ(prompts.shown()[0].text, refused);
        EXPECT_EQ(sale_grid().row_count(), 0);
        EXPECT_EQ(control<platform::ui::ListView>("销售商品列表框1")->model()->rowCount(), 0);
        EXPECT_EQ(text_of("商品编码"), "");
        EXPECT_EQ(text_of("商品数量"), "1");
        EXPECT_EQ(window->focusWidget(), box("商品编码"));
    }

    prompts.clear();
    prompts.answer_pick("1|" + stock.at("商品编号") + "||")
        .answer_pick(stock.at("ID") + "|" + stock.at("条形码") + "|" + stock.at("规格") + "|");
    enter("商品编码", stock.at("条形码"));
    ASSERT_EQ(sale_grid().row_count(), 1);
    EXPECT_EQ(sale_grid().cell(0, "条形码"), stock.at("条形码"));
    EXPECT_TRUE(prompts.messages().empty());
}

// ---- the boxes' own Enter ---------------------------------------------------------

TEST_F(MainWindowKeys, EnterInTheObjectBoxesAsksTheSmartObjectInput) {
    struct Case {
        const char* box;
        const char* object;
        const char* reply;
        const char* box_after;
        const char* customer_number_after;
    };
    const Case cases[] = {
        {"客户名称", "客户", "12|KH0009|百货批发部|", "百货批发部", "KH0009"},
        {"营业员", "员工", "3|YG01|王小丫|", "王小丫", "LL000000"},
        {"业务员", "业务员", "4|YW02|李导购|", "李导购", "LL000000"},
        // Nothing chosen: the box keeps what was typed.
        {"客户名称", "客户", "", "百货", "LL000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.reply);
        window->screen().客户编号 = db::walk_in_customer_number;
        window->showScreen();
        prompts.clear();
        prompts.answer_pick(c.reply);
        enter(c.box, "百货");

        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].caption, "智能对象输入");
        EXPECT_EQ(prompts.shown()[0].arguments,
                  (std::vector<std::string>{window->connectionHandle(), c.object, "百货"}));
        EXPECT_EQ(text_of(c.box), c.box_after);
        EXPECT_EQ(text_of("客户编号"), c.customer_number_after);
    }

    // An empty box asks nothing.
    prompts.clear();
    for (const char* name : {"客户名称", "营业员", "业务员"}) enter(name, "");
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(MainWindowKeys, EnterInTheQuantityBoxChangesTheCurrentLine) {
    platform::ui::ListModel& grid = sale_grid();
    const int row = grid.add_row();
    grid.set_cell(row, "单价", "2.50");
    grid.set_cell(row, "折扣", "-0.50");
    grid.set_cell(row, "数量", "1");
    grid.set_cell(row, "金额", "2.00");
    grid.set_current_row(row);

    // The quantity box is the cashier's own path: no supervisor is asked.
    // A quantity that is no quantity leaves the line as it was and says why.
    const struct {
        const char* typed;
        const char* quantity;
        const char* amount;
        bool refused;
    } cases[] = {{"3", "3", "6.00", false}, {"abc", "3", "6.00", true}, {"1e308", "3", "6.00", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.clear();
        enter("商品数量", c.typed);
        EXPECT_EQ(grid.cell(row, "数量"), c.quantity);
        EXPECT_EQ(grid.cell(row, "金额"), c.amount);
        EXPECT_EQ(text_of("合计金额"), c.amount);
        EXPECT_EQ(text_of("商品数量"), "1");
        EXPECT_EQ(window->focusWidget(), box("商品编码"));
        EXPECT_EQ(prompts.shown().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(shown_messages(), (std::vector<std::string>{till::quantity_refused}));
        }
    }

    // An empty box is only set back to 1, with no question.
    prompts.clear();
    enter("商品数量", "");
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(grid.cell(row, "数量"), "3");
    EXPECT_EQ(text_of("商品数量"), "1");
}

// ---- keys that the boxes keep or lose ----------------------------------------------------

TEST_F(MainWindowKeys, ConsumedKeysNeverReachTheBoxAndCharactersClearTheGiftClaims) {
    QLineEdit* goods = box("商品编码");
    goods->setText("69");
    goods->setFocus();

    // numpad * moves to the quantity box and its character is gone; the main
    // keyboard's * is a character like any other.
    EXPECT_TRUE(press(goods, Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*")));
    EXPECT_EQ(goods->text().toStdString(), "69");
    EXPECT_EQ(window->focusWidget(), box("商品数量"));
    EXPECT_TRUE(box("商品数量")->hasSelectedText());
    goods->setFocus();
    press(goods, Qt::Key_Asterisk, Qt::ShiftModifier, QStringLiteral("*"));
    EXPECT_EQ(goods->text().toStdString(), "69*");

    // A character typed into the goods box empties and closes the gift-claim list.
    platform::ui::ListModel& claims = window->screen().赠品领取列表框1;
    claims.add_row();
    QWidget* claim_list = control("赠品领取列表框1");
    claim_list->resize(claim_list->width(), 60);
    press(goods, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    EXPECT_EQ(goods->text().toStdString(), "69*5");
    EXPECT_EQ(claims.row_count(), 0);
    EXPECT_EQ(claim_list->height(), 0);

    // F9 selects the goods box's text and leaves it there.
    box("会员名称")->setFocus();
    press(box("会员名称"), Qt::Key_F9);
    EXPECT_EQ(window->focusWidget(), goods);
    EXPECT_EQ(goods->selectedText().toStdString(), "69*5");
}

TEST_F(MainWindowKeys, UpAndDownMoveTheSaleLineOnceWhereverTheFocusIs) {
    platform::ui::ListModel& grid = sale_grid();
    for (int i = 0; i < 4; ++i) grid.add_row();
    grid.set_current_row(2);

    auto* list = control<platform::ui::ListView>("销售商品列表框1");
    list->setFocus();
    press(list, Qt::Key_Up);
    EXPECT_EQ(grid.current_row(), 1);
    press(list, Qt::Key_Down);
    press(list, Qt::Key_Down);
    EXPECT_EQ(grid.current_row(), 3);
    press(box("商品编码"), Qt::Key_Up);
    EXPECT_EQ(grid.current_row(), 2);
}

TEST_F(MainWindowKeys, TheSaleKeysReachPaymentAndTheSaleCommands) {
    platform::ui::ListModel& grid = sale_grid();
    for (const char* amount : {"3.00", "4.50"}) {
        const int row = grid.add_row();
        grid.set_cell(row, "单价", amount);
        grid.set_cell(row, "数量", "1");
        grid.set_cell(row, "金额", amount);
    }
    QLineEdit* goods = box("商品编码");
    goods->setText("12");
    goods->setCursorPosition(0);

    // Every way to pay opens the payment window, which is cancelled here;
    // the keypad's + never lands in the box.
    int payments = 0;
    till::set_payment_window([&](till::SaleScreen& screen) {
        ++payments;
        screen.payment.payment_confirmed = 0;
        return 0;
    });
    press(goods, Qt::Key_F5);
    press(goods, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    press(goods, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    control<platform::ui::PictureButton>("图形按钮6")->click();
    EXPECT_EQ(payments, 4);
    EXPECT_EQ(goods->text().toStdString(), "12");
    EXPECT_EQ(grid.row_count(), 2);

    // Delete removes the selected line, not the character after the cursor.
    grid.set_current_row(0);
    press(goods, Qt::Key_Delete);
    ASSERT_EQ(grid.row_count(), 1);
    EXPECT_EQ(grid.cell(0, "金额"), "4.50");
    EXPECT_EQ(text_of("合计金额"), "4.50");
    EXPECT_EQ(goods->text().toStdString(), "12");

    // End clears the sale.
    press(goods, Qt::Key_End);
    EXPECT_EQ(grid.row_count(), 0);
    EXPECT_EQ(text_of("合计金额"), "0.00");

    // PageDown looks for the cashier's held sales; there are none.
    press(goods, Qt::Key_PageDown);
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"系统中没有当前收银员的销售挂单！"}));
}

// ---- the button panel and the object panel --------------------------------------------------

TEST_F(MainWindowKeys, CtrlF1AndItsButtonOpenAndCloseTheButtonPanel) {
    QWidget* panel = control("帮助信息外形框");
    QWidget* input = control("销售输入外形框3");
    ASSERT_EQ(panel->height(), 0);
    const int input_y = input->y();

    press(box("商品编码"), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(panel->height(), 55);
    // The window was laid out again: the input panel stands on the open panel.
    EXPECT_EQ(input->y(), input_y - 55);
    EXPECT_EQ(input->y() + input->height(), panel->y());

    control<platform::ui::PictureButton>("图形按钮1")->click();
    EXPECT_EQ(panel->height(), 0);
    EXPECT_EQ(input->y(), input_y);
    EXPECT_EQ(window->focusWidget(), box("商品编码"));
}

TEST_F(MainWindowKeys, TheObjectPanelKeysShowItAndSelectTheirBox) {
    QWidget* panel = control("对象资料外形框");
    ASSERT_TRUE(panel->isHidden());
    box("营业员")->setText("张三");

    press(box("商品编码"), Qt::Key_F7);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(window->focusWidget(), box("营业员"));
    EXPECT_EQ(box("营业员")->selectedText().toStdString(), "张三");

    press(box("营业员"), Qt::Key_F12);
    EXPECT_EQ(window->focusWidget(), box("客户名称"));

    // F1 hides it again and goes home; 图形按钮18 shows it.
    press(box("客户名称"), Qt::Key_F1);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(window->focusWidget(), box("商品编码"));
    control<platform::ui::PictureButton>("图形按钮18")->click();
    EXPECT_TRUE(panel->isVisible());
}

// ---- the till lock -------------------------------------------------------------------------

TEST_F(MainWindowKeys, TheLockOpensOnlyForTheOperatorsOwnPassword) {
    LockWatch watch;
    platform::ui::PrompterScope scope(watch);
    watch.window = window;
    // Cancel and wrong passwords ask again; the administrator's password is
    // not the operator's; the cashier's own opens the till.
    watch.cancel_input()
        .answer_text("wrong")
        .answer_text(db::administrator_initial_password())
        .answer_text("")
        .answer_text(db::cashier_initial_password());

    box("会员名称")->setFocus();
    press(box("会员名称"), Qt::Key_F4);

    ASSERT_EQ(watch.shown().size(), 5u);
    for (const Shown& shown : watch.shown()) {
        EXPECT_EQ(shown.kind, PromptKind::InputText);
        EXPECT_EQ(shown.caption, "解除锁定：");
        EXPECT_EQ(shown.text, std::string("请输入当前操作员(营业员)密码：\r\n操作员(营业员)：") + db::cashier_login);
        EXPECT_TRUE(shown.password);
    }
    EXPECT_EQ(watch.window_enabled, std::vector<bool>(5, false));
    EXPECT_TRUE(watch.messages().empty());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->focusWidget(), box("商品编码"));

    // 图形按钮12 locks the same way.
    watch.clear();
    watch.window_enabled.clear();
    watch.answer_text(db::cashier_initial_password());
    control<platform::ui::PictureButton>("图形按钮12")->click();
    EXPECT_EQ(watch.window_enabled, std::vector<bool>{false});
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(MainWindowKeys, ALockedTillStaysLockedUntilTheRightPassword) {
    // Without the window: the lock asks for as long as it is refused. When
    // the script runs dry the lock is still asking and the till still locked.
    std::vector<bool> enabled;
    till::SaleScreen screen;
    prompts.answer_text("wrong").cancel_input().answer_text(db::administrator_initial_password());
    EXPECT_THROW(till::lock_till(screen, db, [&](bool on) { enabled.push_back(on); }), platform::ui::UnexpectedPrompt);
    EXPECT_EQ(enabled, std::vector<bool>{false});
    EXPECT_EQ(password_boxes().size(), 4u);

    // An account whose row is gone has no password: not even an empty text
    // opens the till for it.
    EXPECT_FALSE(till::account_password_matches(db, "没有这个人", ""));
    EXPECT_FALSE(till::account_password_matches(db, db::cashier_login, ""));
    EXPECT_TRUE(till::account_password_matches(db, db::cashier_login, db::cashier_initial_password()));
    // The stored cipher text itself is not the password.
    auto stored = db.query("select [密码] from system_password where [登陆名]=" + db.literal(db::cashier_login));
    ASSERT_TRUE(stored.first());
    EXPECT_FALSE(till::account_password_matches(db, db::cashier_login, stored.text(1)));
}

// ---- the POS settings behind the administrator's check ---------------------------------------

TEST_F(MainWindowKeys, ShiftF2AndTheMenuItemTakeTheSameAdministratorCheck) {
    install_pos_settings_window();
    QAction* item = control<QMenu>("系统功能")->findChild<QAction*>(QStringLiteral("打印设置"));
    ASSERT_NE(item, nullptr);
    const std::function<void()> paths[] = {
        [&] { press(box("商品编码"), Qt::Key_F2, Qt::ShiftModifier); },
        [&] { item->trigger(); },
    };

    struct Case {
        const char* what;
        bool cancel;
        std::string typed;
        bool opens;
    };
    const Case cases[] = {
        {"cancel", true, "", false},
        {"wrong password", false, "wrong", false},
        {"empty password", false, "", false},
        {"the cashier's own password", false, db::cashier_initial_password(), false},
        {"the administrator's password", false, db::administrator_initial_password(), true},
    };
    for (int path = 0; path < 2; ++path) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path == 0 ? "Shift+F2: " : "打印设置: ") + c.what);
            prompts.clear();
            settings_opened = 0;
            if (c.cancel) prompts.cancel_input();
            else prompts.answer_text(c.typed);
            paths[path]();

            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(prompts.shown()[0].caption, "打印设置：");
            EXPECT_EQ(prompts.shown()[0].text, "请输入管理员密码：\r\n管理员：管理员");
            EXPECT_TRUE(prompts.shown()[0].password);
            EXPECT_EQ(settings_opened, c.opens ? 1 : 0);
        }
    }
    // After the window, the receipt settings were read again.
    EXPECT_EQ(settings_owner, window);
    EXPECT_EQ(till::receipt_settings().小票横打长度, 40);
}

TEST_F(MainWindowKeys, TheAdministratorCheckFollowsTheRoleAndTheAdminuserSetting) {
    install_pos_settings_window();
    const std::string sysset = platform::files::program_path("sysset.ini");

    // adminuser names an account that does not exist: nothing opens it, not
    // even the empty text its missing password would decipher to.
    platform::files::ini_write(sysset, "possale", "adminuser", "没有这个人");
    for (const std::string& typed : {std::string(), db::administrator_initial_password()}) {
        prompts.clear();
        prompts.answer_text(typed);
        window->runCommand(TillCommand::pos_settings);
        ASSERT_EQ(password_boxes().size(), 1u);
        EXPECT_EQ(password_boxes()[0].text, "请输入管理员密码：\r\n管理员：没有这个人");
    }
    EXPECT_EQ(settings_opened, 0);

    // adminuser names the cashier: the cashier's password is asked for, as
    // for anyone signed in who is not an administrator.
    platform::files::ini_write(sysset, "possale", "adminuser", db::cashier_login);
    prompts.clear();
    prompts.answer_text(db::cashier_initial_password());
    window->runCommand(TillCommand::pos_settings);
    EXPECT_EQ(password_boxes().size(), 1u);
    EXPECT_EQ(settings_opened, 1);

    // The role 管理员 opens the settings without a question.
    ASSERT_TRUE(common::record_signed_in_user(db, db::administrator_login));
    prompts.clear();
    window->runCommand(TillCommand::pos_settings);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(settings_opened, 2);
}

TEST_F(MainWindowKeys, WithoutItsWindowThePosSettingsCommandDoesNothing) {
    press(box("商品编码"), Qt::Key_F2, Qt::ShiftModifier);
    window->runCommand(TillCommand::pos_settings);
    EXPECT_TRUE(prompts.shown().empty());
}

// ---- the menu, the message commands and the exit ----------------------------------------------

TEST_F(MainWindowKeys, TheLogoPopsUpTheMenuAndTheMessageCommandsShowTheirWord) {
    QWidget* logo = control("图片框1");
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), logo->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(logo, &click);
    QMenu* menu = control<QMenu>("系统功能");
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    press(box("商品编码"), Qt::Key_F5, Qt::ControlModifier);
    menu->findChild<QAction*>(QStringLiteral("销售出款"))->trigger();
    ASSERT_EQ(shown_messages(), (std::vector<std::string>{"入款", "出款"}));
    EXPECT_EQ(prompts.messages()[0].icon, platform::ui::MessageIcon::Information);
}

// Esc ends the till at once, so only an Esc pressed in the window itself
// may: not the repeats of one held down, nor one that reaches the window
// while a picker is open over it; the Esc that closes the picker stays in
// the picker.
TEST_F(MainWindowKeys, OnlyAnEscPressedInTheWindowEndsTheTill) {
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), /*autorep=*/true);
    EXPECT_NO_THROW(QApplication::sendEvent(box("商品编码"), &held));

    platform::maker::PickerList rows;
    rows.columns = {"产品批号"};
    rows.rows = {{{"B1"}, "1|B1||"}, {{"B2"}, "2|B2||"}};
    bool ended = false, picker_seen = false;
    testsupport::when_modal<platform::maker::PickerDialog>([&](platform::maker::PickerDialog& picker) {
        picker_seen = true;
        try {
            press(box("商品编码"), Qt::Key_Escape);
        } catch (const ProgramEnded&) {
            ended = true;
        }
        QTest::keyClick(picker.list(), Qt::Key_Escape);
    });
    EXPECT_EQ(platform::maker::ask_picker(QStringLiteral("分仓详细商品选择"), rows, {}, "", false), "");
    EXPECT_TRUE(picker_seen);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(window->isVisible());

    // An Esc of the window's own still means exit (ending the program is
    // not thrown through Qt's event delivery here; the exit test follows it).
    EXPECT_EQ(till::route_key(till::vk::escape, 0).command, TillCommand::exit_program);
}

// A barcode scanned while the batch picker is open is kept for the goods
// box: its characters and Enter choose no batch, the cashier's pick is
// made, and the scanned code waits in 商品编码 for its own Enter.
TEST_F(MainWindowKeys, AScanDuringTheBatchPickerWaitsInTheGoodsBox) {
    const Row stock = demo_stock_row();
    ASSERT_FALSE(stock.empty());
    // The scripted stock-line picker stands for the window: a scan arrives
    // while it is open, then the cashier picks the row.
    class ScanDuringPick : public ScriptedPrompter {
    public:
        std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override {
            platform::maker::PickerList rows;
            rows.columns = {"产品批号"};
            rows.rows = {{{"B1"}, ScriptedPrompter::pick(picker, arguments)}};
            if (picker != "分仓详细商品选择") return rows.rows[0].reply;
            testsupport::when_modal<platform::maker::PickerDialog>([](platform::maker::PickerDialog& dialog) {
                QTest::keyClicks(dialog.list(), QStringLiteral("6901234567892"));
                QTest::keyClick(dialog.list(), Qt::Key_Return);   // the scanner's Enter
                EXPECT_TRUE(dialog.isVisible()) << "the scan chose nothing";
                QTest::keyClick(dialog.list(), Qt::Key_Return);   // the cashier's
            });
            return platform::maker::ask_picker(QStringLiteral("分仓详细商品选择"), rows, {}, "", false);
        }
    } scanning;
    platform::ui::PrompterScope scope(scanning);
    scanning.answer_pick("1|" + stock.at("商品编号") + "||")
        .answer_pick(stock.at("ID") + "|" + stock.at("条形码") + "|" + stock.at("规格") + "|");
    enter("商品编码", stock.at("条形码"));

    ASSERT_EQ(sale_grid().row_count(), 1);
    EXPECT_EQ(sale_grid().cell(0, "商品编号"), stock.at("商品编号"));
    EXPECT_EQ(text_of("商品编码"), "6901234567892");
    EXPECT_EQ(window->focusWidget(), box("商品编码"));
}

// Esc with goods on the sale asks first, Cancel being the default: Cancel
// keeps the till and the sale (to be parked), OK ends the till. Leaving
// gives the account up, so the cashier may sign in elsewhere at once.
TEST_F(MainWindowKeys, LeavingWithGoodsOnTheSaleAsksBeforeTheTillCloses) {
    const std::string online_mark =
        "select [是否在线] from system_user_zt where " + common::sql_eq(db, "帐号", db::cashier_login);
    ASSERT_EQ(db.query(online_mark).text(1), "Y");
    const int row = sale_grid().add_row();
    sale_grid().set_cell(row, "商品编号", "A");
    sale_grid().set_cell(row, "数量", "1");

    prompts.answer_cancel();
    EXPECT_NO_THROW(window->runCommand(TillCommand::exit_program));
    ASSERT_EQ(prompts.shown().size(), 1u);
    const Shown asked = prompts.shown().front();
    EXPECT_EQ(asked.kind, PromptKind::OkCancel);
    EXPECT_EQ(asked.text, till::leave_sale_question);
    EXPECT_TRUE(asked.cancel_is_default);
    EXPECT_NE(asked.text.find("PageUp"), std::string::npos);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(sale_grid().row_count(), 1);
    EXPECT_EQ(db.query(online_mark).text(1), "Y");

    prompts.clear();
    prompts.answer_ok();
    try {
        window->runCommand(TillCommand::exit_program);
        FAIL() << "the program went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.code, platform::ui::exit_user_stop);
    }
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(db.query(online_mark).text(1), "N");
}

// A scan that cannot be sold says why in one message, adds nothing and
// leaves the goods box empty and ready for the next scan.
TEST_F(MainWindowKeys, AScanThatCannotBeSoldSaysWhyOnceAndAddsNothing) {
    const std::string warehouse = window->screen().分仓;
    ASSERT_TRUE(db.execute("insert into [商品] ([商品编号],[商品名称],[条形码]) values ('NO-STOCK-1','无库存','NS1')"))
        << db.last_error();
    const struct {
        const char* typed;
        std::string message;
    } cases[] = {
        {"NO-SUCH-GOODS", "商品[NO-SUCH-GOODS]不存在，不能销售！"},
        {"NS1", "商品[NS1]在分仓[" + warehouse + "]没有可销售的库存！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.clear();
        prompts.answer_pick("");   // the smart input chooses nothing
        enter("商品编码", c.typed);
        EXPECT_EQ(prompts.shown().size(), 2u);   // the smart input and the one message
        EXPECT_EQ(shown_messages(), (std::vector<std::string>{c.message}));
        EXPECT_EQ(sale_grid().row_count(), 0);
        EXPECT_EQ(text_of("商品编码"), "");
        EXPECT_EQ(text_of("商品数量"), "1");
        EXPECT_EQ(window->focusWidget(), box("商品编码"));
    }
}

TEST_F(MainWindowKeys, ExitEndsTheProgramAsAUserStop) {
    try {
        window->runCommand(TillCommand::exit_program);
        FAIL() << "the program went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.code, platform::ui::exit_user_stop);
    }
    EXPECT_TRUE(prompts.shown().empty());
}

} // namespace
