// The main till window on an installed program folder, offscreen: its
// controls, what its creation prepares, its colours and painted faces, the
// colour dialog, the layout on resize and a picture of it for people to see.
#include "common/datetime.h"
#include "common/numbering.h"
#include "platform/files/ini_file.h"
#include "platform/ui/core/timer.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "tests/support/view_probe.h"
#include "till/checkout/ui/drawing_board.h"
#include "till/checkout/ui/main_window_look.h"
#include "till/main_window/main_window_layout.h"
#include "till/main_window/ui/main_till_window.h"
#include "till_folder.h"

#include <QAction>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <vector>

namespace {

using platform::ui::ListView;
using platform::ui::ManualTimer;
using platform::ui::PictureButton;
using till::MainTillWindow;

// Each test starts from a demo program folder with a cashier logged in and the main till window
// already created. This means creation and the first sale have run before any check.
class MainWindow : public tilltest::TillFolder {
protected:
    MainTillWindow* window = nullptr;

    void SetUp() override {
        TillFolder::SetUp();
        // The demo install provides the shop and accounts that the login and the window read.
        install(/*demo=*/true);
        int address = 0;
        // `call_login` reports success as 1; the window opens only after it, because it shows what
        // the login stored, such as the operator and the shop name.
        ASSERT_EQ(common::call_login(address), 1);
        window = till::open_main_till_window();
        ASSERT_NE(window, nullptr);
    }

    // Finds a child by object name and type. A missing control records a failure that names it and
    // returns null.
    template <typename T = QWidget> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Returns the shown text of a line edit or, if there is none by that name, of a label. Line
    // edits are tried first, and a name matching neither fails the test and gives an empty string.
    std::string text_of(const char* name) const {
        if (auto* edit = window->findChild<QLineEdit*>(QString::fromUtf8(name))) return edit->text().toStdString();
        if (auto* shown = window->findChild<QLabel*>(QString::fromUtf8(name))) return shown->text().toStdString();
        ADD_FAILURE() << "no box or label " << name;
        return {};
    }
    // Picture buttons are named 图形按钮 followed by their number, from 1 to 18 in this window.
    PictureButton* picture_button(int number) const {
        return control<PictureButton>(("图形按钮" + std::to_string(number)).c_str());
    }
    // Window is the palette role for backgrounds and Base for the inside of boxes and lists; the
    // colour tests check both.
    static QColor background(const QWidget* widget) { return widget->palette().color(QPalette::Window); }
    static QColor base(const QWidget* widget) { return widget->palette().color(QPalette::Base); }
};

// Looks up every control by name and type, so a renamed control or a changed widget class fails
// here first.
TEST_F(MainWindow, HasEveryNamedControl) {
    EXPECT_EQ(window->objectName().toStdString(), "销售前台");
    const char* frames[] = {"超市名称外形框1", "名称分隔外形框1", "销售单况外形框1", "销售单况外形框2",
                            "销售输入外形框3", "帮助信息外形框",  "销售合计外形框2", "输入底板外形框1",
                            "会员信息外形框",  "对象资料外形框",  "销售合计图片框1", "销售合计图片框2",
                            "图片框1"};
    for (const char* name : frames) control(name);
    const char* boxes[] = {"商品编码", "商品数量", "会员编号", "会员名称", "业务员",
                           "营业员",   "客户编号", "客户名称", "分仓",     "标签3"};
    for (const char* name : boxes) control<QLineEdit>(name);
    const char* labels[] = {"单据编号",      "销售日期",      "操作员",        "合计数量",
                            "合计金额",      "商品金额",      "销售折扣金额",  "销售会员返现",
                            "销售时间",      "超市名称标签1", "销售单况标签3", "操作提示标签1",
                            "前台会员标签1", "前台会员标签6", "上一单据标签1", "上一单据标签5"};
    for (const char* name : labels) control<QLabel>(name);
    const char* lists[] = {"销售商品列表框1", "销售商品列表框2", "赠品列表框1", "赠品领取列表框1",
                           "应收框",          "实收框",          "应付框",      "实付框"};
    for (const char* name : lists) control<ListView>(name);
    for (int number = 1; number <= 18; ++number) picture_button(number);
    for (const char* name : {"超级框表头", "状态条画板", "临时绘制画板"}) control<till::DrawingBoard>(name);
    control<till::StatusBar>("状态条1");
    control<QDateEdit>("销售日期框1");

    // The hidden ones stay hidden.
    for (const char* name : {"会员编号", "客户编号", "临时绘制画板", "销售日期框1", "应收框", "实付框"})
        EXPECT_TRUE(control(name)->isHidden()) << name;

    // The pop-up menu, in order, with nothing bound yet.
    QMenu* menu = control<QMenu>("系统功能");
    // Separators are kept as "-", so the grouping of the menu is checked along with the item
    // order.
    std::vector<std::string> items;
    for (QAction* action : menu->actions())
        items.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"打印明细", "打印设置", "客显设置", "界面颜色", "修改密码", "-",
                                               "补打小票", "兑换赠品", "销售退货", "销售入款", "销售出款", "编辑商品",
                                               "-", "关于软件", "退出系统"}));
}

TEST_F(MainWindow, CreationPreparesTheFirstSaleAndTheStartUpSettings) {
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->windowTitle().toStdString(), "零售通 - 收银台");
    EXPECT_EQ(text_of("客户编号"), "LL000000");
    EXPECT_EQ(text_of("客户名称"), "零售普通客户");
    EXPECT_EQ(text_of("分仓"), till::default_warehouse(db));
    EXPECT_FALSE(text_of("分仓").empty());
    EXPECT_EQ(text_of("商品数量"), "1");
    EXPECT_EQ(text_of("合计金额"), "0.00");
    EXPECT_EQ(text_of("操作员"), db::cashier_login);
    EXPECT_EQ(text_of("销售日期"), common::date_text(common::now_local()));
    EXPECT_EQ(text_of("前台会员标签1"), "会员编号：");
    // The demo shop's name, which the login kept in the current-user file.
    EXPECT_EQ(text_of("超市名称标签1"), "惠民便利超市");

    // The document number is a preview: the serial has not moved.
    const std::string preview = text_of("单据编号");
    // The shown number comes from `next_document_number` with the last argument false. Getting the
    // same number again proves that creation did not advance the serial.
    EXPECT_FALSE(preview.empty());
    EXPECT_EQ(preview, common::next_document_number(db, "客户结帐", false));

    // The button panel starts closed, the member and object panels hidden.
    EXPECT_EQ(control("帮助信息外形框")->height(), 0);
    EXPECT_TRUE(control("会员信息外形框")->isHidden());
    EXPECT_TRUE(control("对象资料外形框")->isHidden());

    // The first keystroke goes to the item code box.
    EXPECT_EQ(window->focusWidget(), control("商品编码"));

    // The operator session ran: the account is held by this machine.
    auto online = db.query("select [是否在线] from system_user_zt where [帐号]=" + db.literal(db::cashier_login));
    // The account's online flag reads Y after creation, and no prompt appeared on the way.
    ASSERT_TRUE(online.first());
    EXPECT_EQ(online.text(1), "Y");
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(MainWindow, PublishesItsConnectionAsTheConnectionHandle) {
    // The handle is the main connection's address as decimal text; another Database can attach
    // through it while the window lives.
    const std::string handle = window->connectionHandle();
    ASSERT_FALSE(handle.empty());
    EXPECT_EQ(std::to_string(common::main_connection_address()), handle);
    EXPECT_NE(common::main_connection_address(), login_scribble);

    // A separate Database attached through the handle sees the same data: the demo install has at
    // least two accounts.
    platform::db::Database receiver;
    ASSERT_TRUE(platform::db::attach_connection(handle, receiver));
    auto accounts = receiver.query("select count(*) from system_password");
    ASSERT_TRUE(accounts.first());
    EXPECT_GE(accounts.number(1), 2);

    // The window's end withdraws the handle.
    delete window;
    // Cleared after the delete so that nothing later in the fixture touches the destroyed window;
    // attaching by the old handle must then fail.
    window = nullptr;
    platform::db::Database late;
    EXPECT_FALSE(platform::db::attach_connection(handle, late));
}

TEST_F(MainWindow, TheClockAndTheHeartbeatRun) {
    // The window's timers are ManualTimer here, so they fire only when told to; the reference
    // `dynamic_cast` throws `std::bad_cast` if another timer type is used.
    auto& clock = dynamic_cast<ManualTimer&>(window->clock());
    auto& heartbeat = dynamic_cast<ManualTimer&>(window->heartbeat());
    EXPECT_TRUE(clock.active());
    EXPECT_EQ(clock.interval(), 1000);
    EXPECT_TRUE(heartbeat.active());
    // The clock ticks every 1000 ms; the heartbeat runs every 300000 ms, which is five minutes.
    EXPECT_EQ(heartbeat.interval(), 300000);

    // Clearing the label first proves that the fire wrote the time rather than leaving what
    // creation put there.
    control<QLabel>("销售时间")->clear();
    ASSERT_TRUE(clock.fire());
    EXPECT_TRUE(std::regex_match(text_of("销售时间"), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << text_of("销售时间");

    // A heartbeat after the account was locked ends the till.
    ASSERT_TRUE(
        db.execute("update system_password set [帐号状态]='锁定' where [登陆名]=" + db.literal(db::cashier_login)));
    // With the account locked in the password table, the next heartbeat must show the locked
    // message and end the program through `ProgramEnded` with `exit_fatal`; returning normally
    // fails the test.
    try {
        heartbeat.fire();
        FAIL() << "the heartbeat let a locked account go on";
    } catch (const platform::ui::ProgramEnded& ended) {
        EXPECT_EQ(ended.code, platform::ui::exit_fatal);
    }
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"对不起，您的帐号已被锁定，谢谢！"}));
}

TEST_F(MainWindow, ShowsTheScreenAndReadsTheBoxesBack) {
    // `showScreen` copies the screen's fields, panel flags and focus into the controls, and
    // `readBoxes` copies edit boxes back into the screen.
    till::SaleScreen& screen = window->screen();
    screen.合计金额 = "12.50";
    screen.会员名称 = "张三";
    screen.member_panel_visible = true;
    screen.前台会员标签2 = "会员名称：张三";
    screen.focus = "会员名称";
    window->showScreen();
    EXPECT_EQ(text_of("合计金额"), "12.50");
    EXPECT_EQ(text_of("会员名称"), "张三");
    EXPECT_EQ(text_of("前台会员标签2"), "会员名称：张三");
    EXPECT_FALSE(control("会员信息外形框")->isHidden());
    EXPECT_EQ(window->focusWidget(), control("会员名称"));

    control<QLineEdit>("商品编码")->setText("6901234567890");
    control<QLineEdit>("商品数量")->setText("3");
    control<QLineEdit>("营业员")->setText("李四");
    window->readBoxes();
    EXPECT_EQ(screen.商品编码, "6901234567890");
    EXPECT_EQ(screen.商品数量, "3");
    EXPECT_EQ(screen.营业员, "李四");
    // Labels are the screen's to fill, never read back.
    control<QLabel>("合计金额")->setText("99.99");
    window->readBoxes();
    EXPECT_EQ(screen.合计金额, "12.50");

    // The grid shows the screen's own sale lines.
    EXPECT_EQ(&control<ListView>("销售商品列表框1")->list(), &screen.销售商品列表框1);
}

// A total too wide for its label at the designed size is drawn smaller and
// shows whole; a short one keeps the designed size.
TEST_F(MainWindow, TotalsAreShownWhole) {
    // A fixed 1024x768 lets the label's designed width, not the maximised screen, decide whether
    // an amount fits.
    window->showNormal();
    window->resize(1024, 768);
    QApplication::processEvents();
    auto* total = control<QLabel>("合计金额");
    const int designed = total->font().pointSize();
    // The longest amount needs the most shrinking. The last, short one must bring the font back to
    // its designed point size, so the shrinking is not kept between amounts.
    for (const char* amount : {"9999999999999999.99", "123456789012.34", "12.00"}) {
        SCOPED_TRACE(amount);
        window->screen().合计金额 = amount;
        window->showScreen();
        EXPECT_EQ(total->text().toStdString(), amount);
        // Shown whole means the text's pixel advance in the current font is no wider than the
        // label's contents rectangle.
        EXPECT_LE(total->fontMetrics().horizontalAdvance(total->text()), total->contentsRect().width());
    }
    EXPECT_EQ(total->font().pointSize(), designed);
}

TEST_F(MainWindow, PaintsItselfInTheWindowColour) {
    const QColor grey(96, 96, 96);
    // 6316128 is 0x606060, 96 in each byte, which is the grey expected throughout.
    EXPECT_EQ(window->screen().inface, 6316128);
    EXPECT_EQ(background(window), grey);
    for (const char* name : {"销售合计外形框2", "对象资料外形框", "图片框1", "状态条1", "合计金额", "销售时间"})
        EXPECT_EQ(background(control(name)), grey) << name;
    // Lists and display-only boxes take the window colour as Base; the boxes the cashier types in
    // keep a different Base.
    for (const char* name : {"销售商品列表框1", "赠品领取列表框1", "标签3", "商品数量"})
        EXPECT_EQ(base(control(name)), grey) << name;
    for (const char* name : {"商品编码", "会员名称", "分仓", "业务员", "客户名称", "营业员"})
        EXPECT_NE(base(control(name)), grey) << name;
    EXPECT_EQ(control<till::DrawingBoard>("超级框表头")->background(), grey);
    EXPECT_EQ(control<till::DrawingBoard>("临时绘制画板")->background(), grey);

    // Captions and key help.
    EXPECT_EQ(picture_button(1)->text().toStdString(), "△");
    EXPECT_EQ(picture_button(18)->text().toStdString(), "△");
    EXPECT_EQ(picture_button(15)->text().toStdString(), "…");
    // Buttons 1 and 18 carry arrows and 15 an ellipsis; the rest show their key and action.
    EXPECT_EQ(picture_button(2)->text().toStdString(), "[*小键盘]:修改数量");
    EXPECT_EQ(picture_button(6)->text().toStdString(), "[F5|+小键盘]:付款");
    EXPECT_EQ(picture_button(13)->text().toStdString(), "[Esc]:退出系统");
    // Part 1 is the wide second status part, which holds the key help.
    EXPECT_EQ(control<till::StatusBar>("状态条1")->partText(1),
              "[Ins]:备注|[PageUp]:挂单|[PageDown]:解挂|[Del]:删除|[End]:全部删除|[Home]:换班|[F4]:锁机|[F5]:付款"
              "[F6]:钱箱|[F9]:商品|[Esc]:退出");
    EXPECT_EQ(text_of("操作提示标签1"), "[*]:数量|[/]:折扣|[+]:付款|[-]:钱箱|[F3]:退货");
    EXPECT_EQ(text_of("标签3"), MainTillWindow::key_help_text);
}

TEST_F(MainWindow, ButtonFacesHaveFourStatesWithCutCorners) {
    for (int number : {1, 7}) {
        SCOPED_TRACE(number);
        PictureButton* button = picture_button(number);
        // Only the hover face differs from the normal one; pressed and disabled reuse the normal
        // image.
        const QImage normal = button->picture(PictureButton::Normal).toImage();
        const QImage hover = button->picture(PictureButton::Hover).toImage();
        // The face is drawn at the button's exact size, so the corner and edge pixels below belong
        // to the button itself.
        ASSERT_EQ(normal.size(), button->size());
        for (PictureButton::State state : {PictureButton::Pressed, PictureButton::Disabled})
            EXPECT_EQ(button->picture(state).toImage(), normal);
        EXPECT_NE(hover, normal);
        // The red corners are left out: the window colour shows there; the
        // border is the face's dark blue.
        EXPECT_EQ(normal.pixelColor(0, 0), QColor(96, 96, 96));
        // Both opposite corners are checked, so the cut applies on every side, not only the top
        // left.
        EXPECT_EQ(normal.pixelColor(normal.width() - 1, normal.height() - 1), QColor(96, 96, 96));
        EXPECT_EQ(normal.pixelColor(normal.width() / 2, 0), QColor(0x00, 0x3C, 0x73));
        // The hover face's rim is orange at the bottom.
        const QColor rim = hover.pixelColor(hover.width() / 2, hover.height() - 2);
        // Two pixels up from the bottom, in the middle, lies inside the hover rim; only its orange
        // character (high red, low blue) is checked, not an exact colour.
        EXPECT_GT(rim.red(), 200);
        EXPECT_LT(rim.blue(), 60);
    }
    // The stored faces keep their sizes.
    EXPECT_EQ(till::button_face(till::ButtonFace::Narrow, false).size(), QSize(33, 22));
    // The stored faces come in two widths, 33 and 106, and the variant chosen by true is one pixel
    // taller: 23 instead of 22.
    EXPECT_EQ(till::button_face(till::ButtonFace::Narrow, true).size(), QSize(33, 23));
    EXPECT_EQ(till::button_face(till::ButtonFace::Wide, false).size(), QSize(106, 22));
    EXPECT_EQ(till::button_face(till::ButtonFace::Wide, true).size(), QSize(106, 23));
    // The stored face's corner is pure red. Painted faces show the window colour there unless the
    // last argument of `paint_button_skin` is false, as below.
    EXPECT_EQ(till::button_face(till::ButtonFace::Wide, false).pixelColor(0, 0), QColor(255, 0, 0));

    // Without the transparency flag the corners keep the face's red.
    till::DrawingBoard& board = window->scratchBoard();
    PictureButton* button = picture_button(18);
    till::paint_button_skin(*button, board, QStringLiteral("▽"), till::face_transparent_colour, false);
    EXPECT_EQ(button->text().toStdString(), "▽");
    EXPECT_EQ(button->picture(PictureButton::Normal).toImage().pixelColor(0, 0), QColor(255, 0, 0));
}

TEST_F(MainWindow, TheColourDialogCancelledChangesNothing) {
    // Reading with the default "none" makes the before-and-after comparison hold even when the key
    // is absent.
    const std::string sysset = platform::files::program_path("sysset.ini");
    const std::string stored = platform::files::ini_read(sysset, "possale", "inface", "none");
    int asked = 0;
    int initial = -2;
    std::vector<int> custom;
    // The hook replaces the real dialog and records what it was given; returning -1 is the
    // cancelled answer. The hook is cleared right after the call.
    till::set_colour_chooser([&](QWidget*, int given, const std::vector<int>& colours) {
        ++asked;
        initial = given;
        custom = colours;
        return -1;
    });
    window->chooseWindowColour();
    till::set_colour_chooser({});

    EXPECT_EQ(asked, 1);
    // The dialog opens on the current colour and receives 16 custom colours, each a 24-bit value.
    EXPECT_EQ(initial, 6316128);
    EXPECT_EQ(custom.size(), 16u);
    for (int colour : custom) EXPECT_TRUE(colour >= 0 && colour <= 0xFFFFFF) << colour;
    // A cancelled dialog must leave the ini file, the screen's colour and the palette as they
    // were.
    EXPECT_EQ(platform::files::ini_read(sysset, "possale", "inface", "none"), stored);
    EXPECT_EQ(window->screen().inface, 6316128);
    EXPECT_EQ(background(window), QColor(96, 96, 96));
}

TEST_F(MainWindow, AChosenColourIsStoredAndPaintsEverything) {
    // Windows RGB 0x00E0C040: red 0x40, green 0xC0, blue 0xE0.
    const int chosen = 0xE0C040;
    // The same bytes in Qt order, for comparing palettes and pixels.
    const QColor colour(0x40, 0xC0, 0xE0);
    till::set_colour_chooser([&](QWidget*, int, const std::vector<int>&) { return chosen; });
    window->chooseWindowColour();
    till::set_colour_chooser({});

    // The choice is stored in sysset.ini under possale/inface as the decimal text of the 24-bit
    // value.
    EXPECT_EQ(platform::files::ini_read(platform::files::program_path("sysset.ini"), "possale", "inface"),
              std::to_string(chosen));
    EXPECT_EQ(window->screen().inface, chosen);
    // The new colour reaches the window, the button panel, the lists' Base and the drawing boards.
    EXPECT_EQ(background(window), colour);
    EXPECT_EQ(background(control("帮助信息外形框")), colour);
    EXPECT_EQ(base(control("销售商品列表框2")), colour);
    EXPECT_EQ(control<till::DrawingBoard>("状态条画板")->background(), colour);
    // The header was painted again in the new colour (its left edge shows
    // the background under the first column's title).
    const QImage header = control<till::DrawingBoard>("超级框表头")->canvas().toImage();
    EXPECT_EQ(header.pixelColor(1, 1), colour);
    // The buttons were painted again: their cut corners show the new colour.
    EXPECT_EQ(picture_button(9)->picture(PictureButton::Normal).toImage().pixelColor(0, 0), colour);

    // The next till to start reads it back.
    till::SaleScreen next;
    // A fresh SaleScreen loading the start-up settings gets the stored colour, so the choice
    // outlives this window.
    till::load_startup_settings(next, db);
    EXPECT_EQ(next.inface, chosen);
}

TEST_F(MainWindow, LaysItselfOutOnEveryResize) {
    window->showNormal();
    window->resize(1024, 768);
    QApplication::processEvents();
    ASSERT_EQ(window->size(), QSize(1024, 768));

    // At 1024x768 with the panel closed these match the layout test: status 768 - 22 = 746, input
    // 682, totals 554, grid 554 - 171 = 383, object panel at 1024 - 562 = 462.
    EXPECT_EQ(control("状态条1")->geometry(), QRect(0, 746, 1024, 22));
    EXPECT_EQ(control("销售输入外形框3")->geometry(), QRect(0, 682, 1024, 64));
    EXPECT_EQ(control("销售合计外形框2")->geometry(), QRect(0, 554, 1024, 128));
    EXPECT_EQ(control("销售商品列表框1")->geometry(), QRect(0, 101, 1024, 383));
    EXPECT_EQ(control("对象资料外形框")->geometry(), QRect(462, 490, 560, 62));
    EXPECT_EQ(control("销售时间")->x(), 944);
    // The second status part is 1024 - 6 = 1018.
    EXPECT_EQ(control<till::StatusBar>("状态条1")->partWidth(1), 1018);
    EXPECT_EQ(control("超级框表头")->width(), 1024);

    // Column widths follow the grid: 金额 takes 0.15 of 1024.
    const platform::ui::ListModel& lines = window->screen().销售商品列表框1;
    // 0.15 x 1024 = 153.6, cut to 153; hidden columns stay at 0 whatever the grid width.
    EXPECT_EQ(lines.column_width(lines.column_index("金额")), 153);
    EXPECT_EQ(lines.column_width(lines.column_index("商品编号")), 0);
    EXPECT_EQ(lines.column_width(lines.column_index("有效期至")), 0);

    // The button panel open: the layout lifts the bands above it.
    QWidget* panel = control("帮助信息外形框");
    // Resizing the panel alone is followed by an explicit layout call, which lifts the bands by
    // 55: panel at 746 - 55 = 691, input at 627, grid 383 - 55 = 328 high. Focus stays on the item
    // code box.
    panel->resize(panel->width(), till::button_panel_open_height);
    window->layoutTillWindow();
    EXPECT_EQ(panel->geometry(), QRect(0, 691, 1024, 55));
    EXPECT_EQ(control("销售输入外形框3")->y(), 627);
    EXPECT_EQ(control("销售商品列表框1")->height(), 328);
    EXPECT_EQ(window->focusWidget(), control("商品编码"));
}

// The window with two sale lines as the cashier sees it: the grid shows the
// lines, the totals and captions can be read on the window colour, and the
// picture buttons' captions on their faces. A picture of it goes to
// screenshots/ for people to look at.
class MainWindowPicture : public MainWindow {
protected:
    // Grabs the window as an image and writes it under the screenshot folder, with a suffix naming
    // the database backend so runs on different backends keep separate files.
    void save_picture(const std::string& base_name) {
        const QImage picture = window->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        const std::string folder = RETAIL_SCREENSHOT_DIR;
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + base_name +
                                 (testsupport::is_mariadb()      ? "-mariadb"
                                  : testsupport::is_postgresql() ? "-postgresql"
                                                                 : "") +
                                 ".png";
        // The picture is saved under a .part.png name and then renamed, so the final name appears
        // only once saving has finished.
        const std::string partial = path + ".part.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(partial), "PNG"));
        std::filesystem::rename(partial, path);
    }

    // A caption counts as readable when it is visible and its contrast against its background
    // reaches `readable_contrast`.
    void expect_readable(const char* name) {
        QWidget* shown = control(name);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isVisible()) << name;
        EXPECT_GE(testsupport::caption_contrast(shown, 1), testsupport::readable_contrast) << name;
    }
};

TEST_F(MainWindowPicture, RendersAPicture) {
    till::SaleScreen& screen = window->screen();
    platform::ui::ListModel& lines = screen.销售商品列表框1;
    // Each row lists only the cells it fills, by column title; 备注 is filled only on the second
    // line.
    const std::vector<std::vector<std::pair<const char*, const char*>>> rows = {
        {{"条形码", "6901234567892"},
         {"商品名称", "农夫山泉矿泉水"},
         {"包装规格", "550ml"},
         {"数量", "2"},
         {"单位", "瓶"},
         {"单价", "2.00"},
         {"折扣", "0.00"},
         {"金额", "4.00"}},
        {{"条形码", "6920202888888"},
         {"商品名称", "康师傅红烧牛肉面"},
         {"包装规格", "五连包"},
         {"数量", "1"},
         {"单位", "包"},
         {"单价", "12.50"},
         {"折扣", "-0.50"},
         {"金额", "12.00"},
         {"备注", "促销"}},
    };
    for (const auto& row : rows) {
        const int r = lines.add_row();
        for (const auto& [column, value] : row) lines.set_cell(r, column, value);
    }
    // The second line is made current, so the picture shows a selected row.
    lines.set_current_row(1);
    screen.合计数量 = "3.00";
    screen.合计金额 = "16.00";
    screen.商品金额 = "12.00";
    screen.销售折扣金额 = "优惠折扣：0.50";
    window->showScreen();

    // The window size is set after `showScreen`, and the fixed 1024x768 gives pictures of the same
    // size on each run.
    window->showNormal();
    window->resize(1024, 768);
    QApplication::processEvents();
    save_picture("till_main_window");

    auto* grid = control<ListView>("销售商品列表框1");
    // These checks read what the view shows: the wide columns must appear, and the zero-width 商品编号
    // must be absent.
    ASSERT_EQ(testsupport::shown_rows(grid), 2);
    EXPECT_EQ(testsupport::shown_cell(grid, 0, "商品名称"), "农夫山泉矿泉水");
    EXPECT_EQ(testsupport::shown_cell(grid, 1, "金额"), "12.00");
    EXPECT_EQ(testsupport::shown_cell(grid, 1, "备注"), "促销");
    const std::vector<std::string> columns = testsupport::shown_columns(grid);
    for (const char* title : {"商品名称", "数量", "单价", "金额"})
        EXPECT_NE(std::find(columns.begin(), columns.end(), title), columns.end()) << title;
    EXPECT_EQ(std::find(columns.begin(), columns.end(), "商品编号"), columns.end());
    for (const char* name : {"合计金额", "合计数量", "商品金额", "单据编号", "操作员", "超市名称标签1"})
        expect_readable(name);
    // Only buttons 1 and 18 are checked in the first picture; 2 to 13 are checked in the second,
    // with the panel open.
    for (int number : {1, 18}) {
        EXPECT_GE(testsupport::caption_contrast(picture_button(number), 3), testsupport::readable_contrast) << number;
    }

    // The same with every panel open: the buttons, the object data and
    // the member.
    screen.前台会员标签1 = "会员编号：HY0001";
    // The member panel opens through the screen's flag and `showScreen`. The object panel is shown
    // on the widget itself, and the button panel opens by height before the layout moves the
    // bands.
    screen.前台会员标签2 = "会员名称：张三";
    screen.member_panel_visible = true;
    window->showScreen();
    control("对象资料外形框")->show();
    QWidget* panel = control("帮助信息外形框");
    panel->resize(panel->width(), till::button_panel_open_height);
    window->layoutTillWindow();
    QApplication::processEvents();
    save_picture("till_main_window_panels");
    for (const char* name : {"前台会员标签1", "前台会员标签2"}) expect_readable(name);
    for (int number = 2; number <= 13; ++number)
        EXPECT_GE(testsupport::caption_contrast(picture_button(number), 3), testsupport::readable_contrast) << number;
}

} // namespace
