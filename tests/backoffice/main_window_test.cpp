// The back office's main window, offscreen: what its creation shows, the
// menus and toolbar, the layout for a size, the work panels' place, the
// heartbeat, the close box, and a picture for people to look at.
#include "backoffice_folder.h"

#include "backoffice/shell/start.h"
#include "backoffice/shell/system_commands.h"
#include "backoffice/shell/ui/backoffice_program.h"
#include "backoffice/shell/ui/main_window.h"
#include "common/data_access.h"
#include "common/datetime.h"
#include "common/session.h"
#include "platform/ui/core/timer.h"
#include "platform/ui/list_view.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace backoffice;

// Fixture for the main-window tests: each test calls open() to sign in as the administrator and
// build the window, and TearDown clears the work-panel factory and chat ender that tests install,
// so a later test does not pick up this one's hooks.
class OfficeMainWindow : public backofficetest::BackofficeFolder {
protected:
    // Stays null until open() runs, so control() and the window checks must only follow a call to
    // open().
    BackofficeMainWindow* window = nullptr;

    void open() {
        sign_in(db::administrator_login);
        window = open_backoffice_main_window();
    }
    void TearDown() override {
        set_work_panel_factory({});
        set_chat_ender({});
        BackofficeFolder::TearDown();
    }
    // Finds a child of the window by object name, with the name read as UTF-8. It gives null when
    // no child has that name or the child is not a T.
    template <typename T = QWidget> T* control(const char* name) {
        return window->findChild<T*>(QString::fromUtf8(name));
    }
    // Separators come out as "-", so comparing against a list also checks where the groups split
    // and not just the captions.
    static QStringList captions(const QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
};

TEST_F(OfficeMainWindow, CreationShowsCaptionStatusBarAndStartsTheHeartbeat) {
    open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("零售通 - 后台管理"));
    // At least the design's size; wider when the toolbar's captions need it.
    EXPECT_GE(window->minimumWidth(), design_width);
    EXPECT_EQ(window->minimumHeight(), design_height);
    // The expected first status text is built from the 企业名称 row of system_info, so the test
    // follows whatever the installed data holds.
    const QString store =
        QString::fromStdString(common::db_read_field_eq(db, "system_info", "项目值", "项目", "企业名称"));
    EXPECT_EQ(window->statusTexts(),
              (QStringList{QStringLiteral(" 企业名称:") + store,
                           QStringLiteral("服务器:") + QString::fromStdString(test_db.server),
                           QStringLiteral("角色策略:管理员"), QStringLiteral("登陆帐号:管理员")}));
    // The four status parts are named 状态标签1 to 状态标签4. Each must be shown and wider than 100
    // pixels, so none is squeezed out.
    for (int i = 1; i <= 4; ++i) {
        QLabel* part = control<QLabel>(("状态标签" + std::to_string(i)).c_str());
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(part->isVisible());
        EXPECT_GT(part->width(), 100);
    }
    EXPECT_EQ(window->heartbeat().interval(), common::session_heartbeat_interval_ms);
    EXPECT_TRUE(window->heartbeat().active());
    // The handle is the main connection's address written as decimal text. Other windows get the
    // same text later, as the personal-settings test checks.
    EXPECT_EQ(window->connectionHandle(), std::to_string(common::main_connection_address()));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/Recent"));
    // The session is held by this machine.
    EXPECT_EQ(common::db_read_field_eq(db, "system_user_zt", "是否在线", "帐号", db::administrator_login), "Y");
    EXPECT_TRUE(shown_messages().empty());
}

// Any empty argument makes the caption fall back to the settings rows: 软件名称 '零售管理' and 版本号 '2.0'
// give "零售管理-2.0". Only when both names are given is the caption "name - part".
TEST_F(OfficeMainWindow, TheCaptionFallsBackToTheSettingsItems) {
    ASSERT_TRUE(db.execute("update system_info set [项目值]='零售管理' where [项目]='软件名称'"));
    ASSERT_TRUE(db.execute("update system_info set [项目值]='2.0' where [项目]='版本号'"));
    EXPECT_EQ(main_window_caption(db, "零售通", ""), "零售管理-2.0");
    EXPECT_EQ(main_window_caption(db, "", "后台"), "零售管理-2.0");
    EXPECT_EQ(main_window_caption(db, "零售通", "后台"), "零售通 - 后台");
}

TEST_F(OfficeMainWindow, MenusAndToolbarAreBuiltAsListed) {
    open();
    QStringList bar;
    for (QAction* action : window->menuBar()->actions()) bar << action->text();
    EXPECT_EQ(bar, (QStringList{QStringLiteral("系统[&S]"), QStringLiteral("帮助[&H]")}));
    EXPECT_EQ(captions(window->menuBar()->actions()[0]->menu()),
              (QStringList{"备份与恢复", "-", "个人设置", "-", "注销", "退出"}));
    EXPECT_EQ(captions(window->menuBar()->actions()[1]->menu()),
              (QStringList{"系统帮助", "访问公司主页", "-", "关于..."}));
    QStringList setup;
    // The expected data-setup captions come from the data_setup_menu() listing itself, with
    // separator entries turned into "-", so the built menu must match the listing item for item.
    for (const MenuItem& item : data_setup_menu()) setup << (item.opener == Opener::separator ? "-" : item.caption);
    EXPECT_EQ(captions(window->dataSetupMenu()), setup);
    // These totals include separators. A menu entry added or removed anywhere changes them.
    EXPECT_EQ(window->dataSetupMenu()->actions().size(), 24);
    EXPECT_EQ(window->managementMenu()->actions().size(), 30);

    QStringList tools;
    for (QAction* action : window->toolbar()->actions()) {
        if (action->isSeparator()) {
            tools << "-";
            continue;
        }
        auto* button = qobject_cast<QToolButton*>(window->toolbar()->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        tools << button->text() + "(" + button->toolTip() + ")";
        // Only these three buttons carry a drop-down menu; every other button must have none.
        const bool drops = button->text() == "资料配置" || button->text() == "管理分析" || button->text() == "销售模块";
        EXPECT_EQ(button->menu() != nullptr, drops) << button->text().toStdString();
        // This folder's modules/ holds no library: the sales menu offers nothing.
        if (button->text() == "销售模块") {
            EXPECT_FALSE(button->isEnabled());
        }
    }
    // The sales menu is filled from registered module libraries, and this folder registers none.
    EXPECT_TRUE(window->salesMenu()->isEmpty());
    EXPECT_EQ(tools,
              (QStringList{"-", "进货入库(商品进货入库)", "资料配置(对象资料数据管理)", "管理分析(经营业务统计分析)",
                           "销售模块(销售单据与销售查询)", "-", "软件帮助(软件帮助)", "退出系统(退出系统)"}));
}

// The sales menu shows what the registered module libraries declare: their
// captions and groups, for the entries that have a registry row, each
// opening its module through the rights opener.
TEST_F(OfficeMainWindow, TheSalesMenuOffersTheMenuTheRegisteredLibraryDeclares) {
    // The menu captions checked below ("打开测试窗口", "记录一次调用") are not these registry names. They come
    // from what the library declares, and the second entry's starts_group puts the separator in
    // front of it.
    register_module("测试窗口", "10000001", "libtestmodule.so", "测试窗口");
    register_module("记录调用", "10000002", "TestModule.dll", "记录调用", "菜单");
    open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(captions(window->salesMenu()), (QStringList{"打开测试窗口", "-", "记录一次调用"}));
    EXPECT_TRUE(control<QToolButton>("销售模块")->isEnabled());

    const std::vector<SalesMenuItem> items = installed_sales_menu(db);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].module_name, "记录调用");
    EXPECT_EQ(items[1].module_code, "10000002");
    EXPECT_TRUE(items[1].starts_group);

    QAction* record = window->salesMenu()->actions().back();
    record->trigger();
    // The call is recorded with the row's first text "菜单", an empty second text, and "window" at
    // the end.
    EXPECT_EQ(module_calls(), std::vector<std::string>{"记录调用:菜单||window"});
    EXPECT_TRUE(shown_messages().empty());
}

// At the narrowest the window may be, every toolbar entry is in sight on
// the toolbar itself, none behind its overflow arrow.
TEST_F(OfficeMainWindow, EveryToolbarEntryIsInSightAtTheNarrowestWidth) {
    open();
    // showNormal comes before the resize so the window is not held at a maximised size, and
    // processEvents lets the toolbar lay itself out before any geometry is read.
    window->showNormal();
    window->resize(window->minimumSize());
    QApplication::processEvents();
    QToolBar* bar = window->toolbar();
    ASSERT_EQ(window->width(), window->minimumWidth());
    const QRect shown = bar->rect();
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) continue;
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(qobject_cast<QToolButton*>(button)->text().toStdString());
        EXPECT_TRUE(button->isVisible());
        // On failure the message prints the bar's width beside its size hint, so a shortfall in
        // width shows at once.
        EXPECT_TRUE(shown.contains(button->geometry())) << bar->width() << " " << bar->sizeHint().width();
    }
    // The overflow arrow is not needed.
    for (QToolButton* extension : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(extension->isVisible());
}

TEST_F(OfficeMainWindow, TheLayoutFollowsTheWindowSize) {
    // From both cases, the status bar sits 20 above the third argument (540 - 20 = 520) and the
    // workbench is the width less 4 (780 - 4 = 776), 76 down and 440 high.
    const MainWindowGeometry small = layout_main_window(780, 588, 540);
    EXPECT_EQ(small.进销_工作台图片框, (Box{0, 76, 776, 440}));
    EXPECT_EQ(small.工作选择_工具条1, (Box{232, 2, 400, 62}));
    EXPECT_EQ(small.主_帮助_标签.x, 705);
    EXPECT_EQ(small.状态条1, (Box{0, 520, 780, 20}));
    EXPECT_EQ(small.状态标签[3], (Box{579, 0, 193, 20}));

    // Widening from 780 to 1024 adds 244. The toolbar grows by all of it (400 to 644) and the help
    // label moves right by all of it (705 to 949).
    const MainWindowGeometry big = layout_main_window(1024, 768, 720);
    EXPECT_EQ(big.进销_工作台图片框, (Box{0, 76, 1020, 620}));
    EXPECT_EQ(big.宽顶横条.width, 1020);
    EXPECT_EQ(big.工作选择_工具条1.width, 644);
    EXPECT_EQ(big.主_帮助_标签.x, 949);
    EXPECT_EQ(big.状态条1, (Box{0, 700, 1024, 20}));
    // Each status part takes a quarter of the extra width, and part i starts at i times the part
    // width: 3 × 193 = 579 at 780 wide, and 1 × 254 at 1024 wide.
    EXPECT_EQ(big.状态标签[1], (Box{254, 0, 254, 20})); // 193.5 + 244 / 4
    EXPECT_EQ(big.purchase_panel, (Box{0, 0, 1020, 310}));
    // The sales panel starts 3 below the purchase panel's 310, the same gap that the work-panel
    // test checks.
    EXPECT_EQ(big.sales_panel, (Box{0, 313, 1020, 304}));
}

TEST_F(OfficeMainWindow, TheWorkPanelsGoIntoTheWorkbench) {
    int first_pages = 0;
    // QPointer turns null if the window deletes a panel, so the checks below fail cleanly instead
    // of reading a freed widget.
    QPointer<QWidget> purchase, sales;
    // The factory is handed the workbench and an open database. It returns both panels and a
    // first-page callback, which opening the window must call exactly once.
    set_work_panel_factory([&](QWidget* workbench, platform::db::Database& component) {
        EXPECT_TRUE(component.is_open());
        purchase = new QFrame(workbench);
        sales = new QFrame(workbench);
        return WorkPanels{purchase, sales, [&] { ++first_pages; }};
    });
    open();
    EXPECT_EQ(first_pages, 1);
    ASSERT_TRUE(purchase && sales);
    EXPECT_EQ(purchase->parentWidget(), window->workbench());
    EXPECT_TRUE(purchase->isVisible());
    EXPECT_EQ(purchase->width(), window->workbench()->width());
    EXPECT_EQ(sales->y(), purchase->height() + 3);
    // No events are processed after this resize, so the panels must follow the width within the
    // window's own resize handling.
    window->resize(1200, 900);
    EXPECT_EQ(purchase->width(), window->workbench()->width());
}

TEST_F(OfficeMainWindow, TheProgramsPanelsShowThisMonthsOpenOrderLines) {
    const std::string today = common::sql_date_text(common::now_local());
    ASSERT_TRUE(common::db_insert(
        db, "销售订货",
        common::sql_values(db, "销售订货",
                           {{"销售订货单编号", "XD-PANEL-1"}, {"订货日期", today}, {"客户名称", "面板客户"}})));
    // This single line, quantity 2 and amount 7.5 on an order dated today, must be the only row
    // the sales panel lists, and its amount becomes the label's text.
    ASSERT_TRUE(common::db_insert(db, "销售订货明细",
                                  common::sql_values(db, "销售订货明细",
                                                     {{"销售订货单编号", "XD-PANEL-1"},
                                                      {"商品编号", "0012"},
                                                      {"商品名称", "面板商品"},
                                                      {"数量", "2"},
                                                      {"金额", "7.5"}})));
    set_work_panel_factory(make_work_panels);
    open();
    window->resize(1024, 700);
    QApplication::processEvents();

    auto* sales = control<platform::ui::ListView>("销货_框");
    auto* purchase = control<platform::ui::ListView>("进货_框");
    ASSERT_TRUE(sales && purchase);
    EXPECT_TRUE(sales->isVisible());
    EXPECT_TRUE(purchase->isVisible());
    ASSERT_EQ(sales->model()->rowCount(), 1);
    // The name column is found by its header rather than by position, so a change in column order
    // does not break the test.
    int name_column = -1;
    for (int c = 0; c < sales->model()->columnCount(); ++c)
        if (sales->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("商品名称")) name_column = c;
    ASSERT_GE(name_column, 0);
    EXPECT_FALSE(sales->isColumnHidden(name_column));
    EXPECT_EQ(sales->model()->index(0, name_column).data().toString(), QStringLiteral("面板商品"));
    EXPECT_EQ(control<QLabel>("出金额标签1")->text(), QStringLiteral("7.5"));
    // The panels fill the workbench, purchases above sales.
    QWidget* sales_panel = sales->parentWidget();
    while (sales_panel && sales_panel->parentWidget() != window->workbench()) sales_panel = sales_panel->parentWidget();
    ASSERT_NE(sales_panel, nullptr);
    EXPECT_EQ(sales_panel->width(), window->workbench()->width());
    EXPECT_GT(sales_panel->y(), 0);
}

// After a restore or an initialisation (whatever it did to the data) the
// panels show what the database now holds, without 查询.
TEST_F(OfficeMainWindow, ThePanelsShowTheDataAgainAfterARestoreOrAnInitialisation) {
    const std::string today = common::sql_date_text(common::now_local());
    ASSERT_TRUE(common::db_insert(
        db, "销售订货",
        common::sql_values(db, "销售订货", {{"销售订货单编号", "XD-R-1"}, {"订货日期", today}, {"客户名称", "客"}})));
    auto add_line = [&](const char* name) {
        ASSERT_TRUE(common::db_insert(
            db, "销售订货明细",
            common::sql_values(db, "销售订货明细",
                               {{"销售订货单编号", "XD-R-1"}, {"商品名称", name}, {"数量", "1"}, {"金额", "2"}})));
    };
    add_line("甲");
    set_work_panel_factory(make_work_panels);
    open();
    auto* sales = control<platform::ui::ListView>("销货_框");
    ASSERT_NE(sales, nullptr);
    ASSERT_EQ(sales->model()->rowCount(), 1);
    QMenu* system = window->menuBar()->findChild<QMenu*>(QStringLiteral("系统"));
    ASSERT_NE(system, nullptr);
    const struct {
        QAction* action;
        int lines; // lines in the database when the command returns
    } cases[] = {
        {system->findChild<QAction*>(QStringLiteral("备份与恢复")), 3},
        {window->dataSetupMenu()->findChild<QAction*>(QStringLiteral("系统初始化")), 0},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.action, nullptr);
        SCOPED_TRACE(c.action->text().toStdString());
        // What the command leaves behind, before it runs.
        ASSERT_TRUE(db.execute("delete from 销售订货明细"));
        for (int i = 0; i < c.lines; ++i) add_line("乙");
        prompts.answer_pick("");
        c.action->trigger();
        EXPECT_EQ(sales->model()->rowCount(), c.lines);
        // Each line is worth 2, so the label reads "6" after the restore and "0" after the
        // initialisation.
        EXPECT_EQ(control<QLabel>("出金额标签1")->text().toStdString(), std::to_string(2 * c.lines));
    }
}

// 资料配置 › 个人信息 opens the same personal settings as 系统 › 个人设置.
TEST_F(OfficeMainWindow, PersonalInformationOpensThePersonalSettings) {
    open();
    QMenu* system = window->menuBar()->findChild<QMenu*>(QStringLiteral("系统"));
    for (QAction* action : {window->dataSetupMenu()->findChild<QAction*>(QStringLiteral("个人信息")),
                            system->findChild<QAction*>(QStringLiteral("个人设置"))}) {
        ASSERT_NE(action, nullptr);
        prompts.clear();
        prompts.answer_pick("");
        action->trigger();
        ASSERT_EQ(prompts.shown().size(), 1u) << action->text().toStdString();
        EXPECT_EQ(prompts.shown()[0].caption, "个人设置");
        EXPECT_EQ(prompts.shown()[0].arguments.at(0), window->connectionHandle());
    }
}

TEST_F(OfficeMainWindow, DecliningTheExitQuestionKeepsTheWindow) {
    open();
    // The first cancel answers the backup question and the second the exit question. A pending
    // count of 0 shows both questions were asked.
    prompts.answer_cancel().answer_cancel(); // no backup, no exit
    QCloseEvent event;
    QApplication::sendEvent(window, &event);
    EXPECT_FALSE(event.isAccepted());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(OfficeMainWindow, TheHeartbeatChecksTheSessionAgain) {
    open();
    // The account is locked under the open session, and the next heartbeat must notice. In tests
    // the heartbeat is a ManualTimer, so fire() runs the check at once and the end of the program
    // appears as the ProgramEnded exception.
    ASSERT_TRUE(db.execute("update system_password set [帐号状态]='锁定' where [登陆名]='管理员'"));
    auto* timer = dynamic_cast<platform::ui::ManualTimer*>(&window->heartbeat());
    ASSERT_NE(timer, nullptr);
    EXPECT_THROW(timer->fire(), platform::ui::ProgramEnded);
    EXPECT_EQ(shown_messages(), (std::vector<std::string>{"对不起，您的帐号已被锁定，谢谢！"}));
}

TEST_F(OfficeMainWindow, APictureOfTheMainWindow) {
    set_work_panel_factory(make_work_panels);
    open();
    window->showNormal();
    window->resize(1024, 700);
    QApplication::processEvents();
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const std::string shots = RETAIL_SCREENSHOT_DIR;
    std::filesystem::create_directories(shots);
    // A run on MariaDB writes a picture of its own with a "-mariadb" suffix, so the two databases
    // do not overwrite each other's shot.
    const std::string path = shots + "/backoffice-main-window" + (testsupport::is_mariadb() ? "-mariadb" : "") + ".png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    // The toolbar's captions stand out from the banner behind them.
    auto* button = window->toolbar()->findChild<QToolButton*>(QStringLiteral("进货入库"));
    ASSERT_NE(button, nullptr);
    const QImage shot = button->grab().toImage();
    // The banner colour is read at the toolbar's point (1,1), mapped into window coordinates of
    // the full picture.
    const QColor banner = picture.pixelColor(window->toolbar()->mapTo(window, QPoint(1, 1)));
    bool readable = false;
    for (int y = 0; y < shot.height() && !readable; ++y)
        for (int x = 0; x < shot.width() && !readable; ++x)
            readable = std::abs(qGray(shot.pixel(x, y)) - qGray(banner.rgb())) > 100;
    EXPECT_TRUE(readable) << "the toolbar's captions do not stand out from the banner";
    QSet<QRgb> colours;
    // Sampling every fourth pixel is enough here. More than 4 distinct colours shows the window
    // did not render as a flat or empty image.
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
}

} // namespace
