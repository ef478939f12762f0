/*
 * Builds the back office main window and its splash. The constructor only creates the widgets,
 * menus and toolbar. layout_main_window places them again whenever the central widget is resized.
 * create() then connects the database, publishes the connection into host_, reads the system info,
 * shows the splash while module libraries are counted, fills the status bar and sales menu, starts
 * the session heartbeat and installs the work panels. Until create() runs, host_.db is null, and
 * closeEvent accepts a close without any questions.
 */
#include "backoffice/shell/ui/main_window.h"

#include "backoffice/shell/start.h"
#include "backoffice/shell/system_commands.h"
#include "common/connection.h"
#include "common/data_files.h"
#include "common/login.h"
#include "common/program.h"
#include "common/session.h"
#include "platform/files/program_folder.h"
#include "platform/modules/module_loader.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/timer.h"
#include "platform/ui/widget_parts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace backoffice {

namespace {

// The program sets this once; an empty factory leaves the workbench without panels.
WorkPanelFactory& panel_factory() {
    static WorkPanelFactory factory;
    return factory;
}

QRect qrect(const Box& b) { return QRect(b.x, b.y, b.width, b.height); }

// Giving the widget a parent hands its ownership to Qt, and the object name lets findChild and
// tests find it.
template <typename T> T* named(QWidget* parent, const char* name) {
    T* widget = new T(parent);
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

QLabel* filled_label(QWidget* parent, const char* name, const QColor& colour) {
    QLabel* label = platform::ui::make_label(parent, {}, {}, name);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
    return label;
}

QLabel* link_label(QWidget* parent, const char* name, const char* text) {
    QLabel* label = platform::ui::make_label(parent, {}, {}, name);
    label->setText(QString::fromUtf8(text));
    label->setCursor(Qt::PointingHandCursor);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0xFF));
    label->setPalette(palette);
    return label;
}

const QColor banner_colour(0x1F, 0x4E, 0x8C);
const QColor thin_bar_colour(0xF0, 0xA0, 0x30);

} // namespace

void set_work_panel_factory(WorkPanelFactory factory) { panel_factory() = std::move(factory); }

std::vector<std::string> module_files_found() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(platform::modules::module_folder(), error)) {
        const std::string name = entry.path().filename().string();
        // Errors while listing the folder or checking a file go into the error code and are not
        // thrown, so a missing folder gives an empty list. The length test above 3 leaves out a
        // file named only ".so".
        if (entry.is_regular_file(error) && name.size() > 3 && name.ends_with(".so")) files.push_back(name);
    }
    // The list is sorted by file name.
    std::sort(files.begin(), files.end());
    return files;
}

// ---- splash -------------------------------------------------------------------

Splash::Splash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("启动窗口"));
    setFixedSize(419, 110);
    setAutoFillBackground(true);
    auto* picture = platform::ui::make_label(this, {}, {}, "图片框1");
    picture->setGeometry(0, 0, 419, 56);
    picture->setAutoFillBackground(true);
    QPalette palette = picture->palette();
    palette.setColor(QPalette::Window, banner_colour);
    picture->setPalette(palette);
    auto* text = platform::ui::make_label(this, {}, {}, "标签1");
    text->setText(QStringLiteral("正在加载动态组件，构建系统运行环境，请稍候 ……"));
    text->setGeometry(12, 62, 395, 18);
    auto* bar = named<QProgressBar>(this, "进度条1");
    bar->setGeometry(12, 84, 395, 14);
    bar->setTextVisible(false);
    // The range is 0 to 1 until setSteps is called.
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setStyleSheet(QStringLiteral("QProgressBar{background:#FFFFFF;border:1px solid #808080;}"
                                      "QProgressBar::chunk{background:#008000;}"));
    // The splash is centred on its owner when there is one.
    if (owner) move(owner->geometry().center() - rect().center());
}

void Splash::setSteps(int steps) {
    // The max with 1 keeps the range non-empty when no module file is found, so finish still fills
    // the bar.
    findChild<QProgressBar*>(QStringLiteral("进度条1"))->setRange(0, std::max(1, steps));
}

void Splash::step() {
    auto* bar = findChild<QProgressBar*>(QStringLiteral("进度条1"));
    // The value is capped at the maximum, so extra steps change nothing.
    bar->setValue(std::min(bar->maximum(), bar->value() + 1));
}

void Splash::finish() {
    auto* bar = findChild<QProgressBar*>(QStringLiteral("进度条1"));
    bar->setValue(bar->maximum());
    // Processing events lets the full bar paint before the splash closes.
    QApplication::processEvents();
    close();
}

// ---- main window ------------------------------------------------------------------

BackofficeMainWindow::BackofficeMainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("主窗口"));
    setMinimumSize(design_width, design_height);
    resize(design_width, design_height);
    // The heartbeat timer is made here but started only in create(), after the session check.
    时钟3_ = platform::ui::make_timer();
    时钟3_->set_handler([this] { onHeartbeat(); });
    buildControls();
    buildMenus();
    buildToolbar();
    layoutMainWindow();
}

BackofficeMainWindow::~BackofficeMainWindow() {
    时钟3_->stop();
    // The connection is withdrawn only if create() published one.
    if (!host_.connection.empty()) platform::db::withdraw_connection(host_.connection);
    // The chat end latches, so calling it here after the exit or log-off path has already ended it
    // does nothing.
    end_chat_client();
}

void BackofficeMainWindow::buildControls() {
    centre_ = named<QWidget>(this, "主窗体");
    setCentralWidget(centre_);
    // This filter redoes the layout on each resize of the central widget; the link labels get the
    // same filter for their clicks.
    centre_->installEventFilter(this);

    宽顶横条_ = filled_label(centre_, "宽顶横条", banner_colour);
    细顶横条_ = filled_label(centre_, "细顶横条", thin_bar_colour);
    主细分界_外形框_ = named<QFrame>(centre_, "主细分界_外形框");
    主细分界_外形框_->setFrameShape(QFrame::HLine);
    主细分界_外形框_->setFrameShadow(QFrame::Sunken);

    图片框1_ = platform::ui::make_label(centre_, {}, {}, "图片框1");
    图片框1_->setScaledContents(true);
    标签1_ = platform::ui::make_label(centre_, {}, {}, "标签1");
    标签1_->setGeometry(66, 10, 160, 26);
    标签2_ = platform::ui::make_label(centre_, {}, {}, "标签2");
    标签2_->setGeometry(66, 36, 160, 20);
    for (QLabel* heading : {标签1_, 标签2_}) {
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0xFF));
        heading->setPalette(palette);
    }
    QFont big = 标签1_->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    标签1_->setFont(big);

    主_帮助_标签_ = link_label(centre_, "主_帮助_标签", "关于软件");
    公司主页_标签_ = link_label(centre_, "公司主页_标签", "公司主页");
    主_帮助_标签_->installEventFilter(this);
    公司主页_标签_->installEventFilter(this);

    进销_工作台图片框_ = named<QFrame>(centre_, "进销_工作台图片框");
    进销_工作台图片框_->setFrameShape(QFrame::StyledPanel);

    状态条1_ = named<QFrame>(centre_, "状态条1");
    状态条1_->setFrameShape(QFrame::StyledPanel);
    状态外形框1_ = named<QFrame>(centre_, "状态外形框1");
    for (int i = 0; i < 4; ++i) {
        const std::string name = "状态标签" + std::to_string(i + 1);
        状态标签_[i] = platform::ui::make_label(状态外形框1_, {}, {}, name.c_str());
        状态标签_[i]->setFrameShape(QFrame::Panel);
        状态标签_[i]->setFrameShadow(QFrame::Sunken);
    }
    // The banner goes to the back, so the logo, headings, links and toolbar placed over it stay
    // visible.
    宽顶横条_->lower();
}

QMenu* BackofficeMainWindow::buildPopupMenu(const char* title, const std::vector<MenuItem>& items) {
    auto* menu = new QMenu(QString::fromUtf8(title), this);
    menu->setObjectName(QString::fromUtf8(title));
    for (const MenuItem& item : items) {
        if (item.opener == Opener::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QString::fromUtf8(item.caption));
        // The item is copied into the lambda, so the slot holds its own values rather than a
        // reference into the menu table.
        const MenuItem copy = item;
        connect(action, &QAction::triggered, this, [this, copy] { runMenuItem(copy); });
    }
    return menu;
}

void BackofficeMainWindow::buildMenus() {
    auto add = [this](QMenu* menu, const char* caption, std::function<void()> run) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this, std::move(run));
    };
    QMenu* system = menuBar()->addMenu(QStringLiteral("系统[&S]"));
    system->setObjectName(QStringLiteral("系统"));
    add(system, "备份与恢复", [this] {
        open_backup_restore(host_);
        // The panels reload because a restore may have replaced the data under them.
        reloadWorkPanels();
    });
    system->addSeparator();
    add(system, "个人设置", [this] { open_personal_settings(host_); });
    system->addSeparator();
    add(system, "注销", [this] {
        // A cancelled or failed log-off leaves the window running as it was.
        if (!log_off(host_)) return;
        // exiting_ lets closeEvent accept any later close without asking the exit questions.
        exiting_ = true;
        时钟3_->stop();
        end_chat_client();
        platform::ui::end_program(platform::ui::exit_user_stop);
    });
    // 退出 goes through close(), so closeEvent asks the backup and exit questions.
    add(system, "退出", [this] { close(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助[&H]"));
    help->setObjectName(QStringLiteral("帮助"));
    add(help, "系统帮助", [] { show_help_file(); });
    add(help, "访问公司主页", [] { open_maker_home_page(); });
    help->addSeparator();
    add(help, "关于...", [this] { show_about(host_); });

    // Not on the menu bar: they pop up at the toolbar's arrows.
    资料配置_ = buildPopupMenu("资料配置", data_setup_menu());
    管理分析_ = buildPopupMenu("管理分析", management_menu());
    销售模块_ = new QMenu(QStringLiteral("销售模块"), this);
    销售模块_->setObjectName(QStringLiteral("销售模块"));
}

void BackofficeMainWindow::fillSalesMenu() {
    // The menu is cleared first, so a refill does not repeat items.
    销售模块_->clear();
    for (const SalesMenuItem& item : installed_sales_menu(database_)) {
        if (item.starts_group) 销售模块_->addSeparator();
        QAction* action = 销售模块_->addAction(QString::fromStdString(item.caption));
        action->setObjectName(QString::fromStdString(item.caption));
        // The item is captured by value, and each action opens its module through the rights rule.
        connect(action, &QAction::triggered, this,
                [this, item] { open_module_with_rights(host_, item.module_name, item.module_code); });
    }
    // Without the library installed there is nothing to open.
    销售模块_按钮_->setEnabled(!销售模块_->isEmpty());
}

void BackofficeMainWindow::buildToolbar() {
    工作选择_工具条1_ = named<QToolBar>(centre_, "工作选择_工具条1");
    工作选择_工具条1_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    工作选择_工具条1_->setMovable(false);
    // The toolbar lies on the banner: its captions are light on the banner's colour.
    工作选择_工具条1_->setStyleSheet(QStringLiteral("QToolBar{background:transparent;border:none;}"
                                                    "QToolButton{color:#FFFFFF;background:transparent;padding:2px 6px;}"
                                                    "QToolButton:hover{background:#2E6BB8;}"
                                                    "QToolButton:disabled{color:#8FA8CC;}"));
    QToolBar* bar = 工作选择_工具条1_;
    auto button = [this, bar](const char* caption, const char* tip, std::function<void()> click, QMenu* menu) {
        auto* tool = new QToolButton(bar);
        tool->setObjectName(QString::fromUtf8(caption));
        tool->setText(QString::fromUtf8(caption));
        tool->setToolTip(QString::fromUtf8(tip));
        tool->setMinimumHeight(48);
        if (menu) {
            tool->setMenu(menu);
            tool->setPopupMode(QToolButton::MenuButtonPopup);
        }
        connect(tool, &QToolButton::clicked, this, std::move(click));
        bar->addWidget(tool);
        return tool;
    };
    bar->addSeparator();
    button("进货入库", "商品进货入库", [this] { open_module_with_rights(host_, "采购进货精灵", "10000343"); }, nullptr);
    // On buttons given a menu, the main part opens a default module and the arrow pops up the
    // menu.
    button("资料配置", "对象资料数据管理", [this] { open_module_with_rights(host_, "商品", "20000051"); }, 资料配置_);
    button(
        "管理分析", "经营业务统计分析", [this] { open_module_with_rights(host_, "商品查询", "10000136"); }, 管理分析_);
    // The sales library's windows: a click shows the menu of them.
    销售模块_按钮_ = button("销售模块", "销售单据与销售查询", [] {}, nullptr);
    销售模块_按钮_->setMenu(销售模块_);
    // InstantPopup makes the whole button open the sales menu; the click handler passed above is
    // empty.
    销售模块_按钮_->setPopupMode(QToolButton::InstantPopup);
    // The button stays disabled until fillSalesMenu finds an installed item.
    销售模块_按钮_->setEnabled(false);
    bar->addSeparator();
    button("软件帮助", "软件帮助", [] { show_help_file(); }, nullptr);
    // 退出系统 takes the same close path as the menu's 退出.
    button("退出系统", "退出系统", [this] { close(); }, nullptr);
    // Every entry stays in sight, none behind the toolbar's overflow arrow:
    // the toolbar's place grows with the window, so the narrowest window is
    // as much wider than the design as the toolbar needs beyond its place.
    const Box designed = layout_main_window(design_width, design_height, design_height).工作选择_工具条1;
    // For example, a toolbar that needs 520 pixels against the design's 400 gives a minimum width
    // of 780 + 120 = 900; a toolbar that fits leaves the design width.
    setMinimumWidth(design_width + std::max(0, bar->sizeHint().width() - designed.width));
}

void BackofficeMainWindow::runMenuItem(const MenuItem& item) {
    switch (item.opener) {
    case Opener::with_rights: open_module_with_rights(host_, item.module_name, item.module_code); break;
    case Opener::report: open_report_module(host_, item.module_name, item.module_code); break;
    case Opener::document: open_document_module(host_, item.module_name, item.module_code); break;
    case Opener::initialise_system_data:
        initialise_system_data(host_);
        // The panels reload because initialisation may have replaced their data.
        reloadWorkPanels();
        break;
    case Opener::personal_settings: open_personal_settings(host_); break;
    case Opener::barcode_labels: open_barcode_labels(host_); break;
    case Opener::separator: break;
    }
}

void BackofficeMainWindow::create() {
    // A failed connection is handed to connection_failed before anything reads the database.
    if (!common::connect_database(database_)) common::connection_failed();
    // Nothing is posted into tables of another version than the program's.
    common::refuse_other_schema(database_);
    host_.db = &database_;
    host_.window = reinterpret_cast<std::intptr_t>(this);
    // The published connection text is the ConnectionHandle that the module openers and maker
    // commands pass on.
    host_.connection = platform::db::publish_connection(database_);
    const long handle = std::strtol(host_.connection.c_str(), nullptr, 10);
    // The handle text is read as a decimal number and capped at INT_MAX. For example, "3000000000"
    // is stored as 2147483647, and text with no leading digits is stored as 0.
    common::main_connection_address() = handle > INT_MAX ? INT_MAX : static_cast<int>(handle);

    std::string field1, field2, field3;
    common::SystemInfoOutputs outputs;
    outputs.title = &field1;
    outputs.caption2 = &field2;
    outputs.field3 = &field3;
    common::read_system_info(outputs);
    QPixmap logo;
    // Field 3 holds image bytes; an empty or unreadable value leaves the logo blank.
    if (!field3.empty() &&
        logo.loadFromData(reinterpret_cast<const uchar*>(field3.data()), static_cast<uint>(field3.size())))
        图片框1_->setPixmap(logo);
    setWindowTitle(QString::fromStdString(main_window_caption(database_, field1, field2)));
    标签1_->setText(QString::fromStdString(field1));
    标签2_->setText(QString::fromStdString(field2));

    setFocus();
    auto* splash = new Splash(this);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    // The wait cursor lasts until the last line of create() restores it.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    fillStatusBar();
    std::error_code ignored;
    // A failure to create the Recent folder is ignored.
    std::filesystem::create_directories(platform::files::program_path("Recent"), ignored);
    // Finding the module libraries is what the splash shows progress for.
    const std::vector<std::string> modules = module_files_found();
    splash->setSteps(static_cast<int>(modules.size()));
    // Each library found moves the bar on by one step.
    for (std::size_t i = 0; i < modules.size(); ++i) splash->step();
    splash->finish();
    fillSalesMenu();

    // The session check comes after the splash and before the heartbeat starts.
    common::check_operator_session(database_, common::read_current_user());
    时钟3_->start(common::session_heartbeat_interval_ms);

    // Panels are built only when the program installed a factory. reload_panels_ takes the
    // factory's loader, so every later reload goes through it.
    if (const WorkPanelFactory factory = panel_factory()) {
        WorkPanels panels = factory(进销_工作台图片框_, database_);
        setWorkPanels(panels.purchase, panels.sales);
        reload_panels_ = panels.load_first_pages;
        reloadWorkPanels();
    }
    QApplication::restoreOverrideCursor();
}

void BackofficeMainWindow::reloadWorkPanels() {
    // Does nothing until panels with a loader are installed.
    if (reload_panels_) reload_panels_();
}

void BackofficeMainWindow::setWorkPanels(QWidget* purchase, QWidget* sales) {
    purchase_panel_ = purchase;
    sales_panel_ = sales;
    // A null panel is skipped here and again in applyGeometry.
    for (QWidget* panel : {purchase, sales})
        if (panel) {
            panel->setParent(进销_工作台图片框_);
            panel->show();
        }
    // The layout is redone so the new panels get their boxes at once.
    layoutMainWindow();
}

void BackofficeMainWindow::fillStatusBar() {
    const std::vector<StatusPart> parts = status_bar_parts(database_);
    // At most four parts are shown, one for each status label.
    for (int i = 0; i < 4 && i < static_cast<int>(parts.size()); ++i)
        状态标签_[i]->setText(QString::fromStdString(parts[static_cast<std::size_t>(i)].text));
    layoutMainWindow();
}

QStringList BackofficeMainWindow::statusTexts() const {
    QStringList texts;
    for (QLabel* label : 状态标签_) texts << label->text();
    return texts;
}

void BackofficeMainWindow::layoutMainWindow() {
    // The layout takes the whole window size plus the central widget's height, which decides where
    // the status bar goes.
    applyGeometry(layout_main_window(width(), height(), centre_->height()));
}

void BackofficeMainWindow::applyGeometry(const MainWindowGeometry& g) {
    宽顶横条_->setGeometry(qrect(g.宽顶横条));
    细顶横条_->setGeometry(qrect(g.细顶横条));
    主细分界_外形框_->setGeometry(qrect(g.主细分界_外形框));
    图片框1_->setGeometry(qrect(g.图片框1));
    工作选择_工具条1_->setGeometry(qrect(g.工作选择_工具条1));
    主_帮助_标签_->setGeometry(qrect(g.主_帮助_标签));
    公司主页_标签_->setGeometry(qrect(g.公司主页_标签));
    进销_工作台图片框_->setGeometry(qrect(g.进销_工作台图片框));
    状态条1_->setGeometry(qrect(g.状态条1));
    状态外形框1_->setGeometry(qrect(g.状态外形框1));
    for (int i = 0; i < 4; ++i) 状态标签_[i]->setGeometry(qrect(g.状态标签[i]));
    if (purchase_panel_) purchase_panel_->setGeometry(qrect(g.purchase_panel));
    if (sales_panel_) sales_panel_->setGeometry(qrect(g.sales_panel));
}

// Each tick runs the shared session heartbeat on this window's database.
void BackofficeMainWindow::onHeartbeat() { common::run_session_heartbeat(database_); }

bool BackofficeMainWindow::confirmExit() { return exit_backoffice(host_); }

void BackofficeMainWindow::closeEvent(QCloseEvent* event) {
    // If the exit or log-off path has already set exiting_, or create() has not yet given a
    // database, the close is accepted without any questions.
    if (exiting_ || !host_.db) {
        event->accept();
        return;
    }
    if (!confirmExit()) {
        event->ignore();
        // The backup window offered on the way may have restored the data.
        reloadWorkPanels();
        return;
    }
    // exiting_ is set before end_program, so any close that follows is accepted at once.
    exiting_ = true;
    event->accept();
    时钟3_->stop();
    // The timer stops before the program ends, so no heartbeat runs during shutdown.
    platform::ui::end_program(platform::ui::exit_user_stop);
}

bool BackofficeMainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A resize of the central widget redoes the layout, and the event still goes on to the base
    // filter.
    if (watched == centre_ && event->type() == QEvent::Resize) layoutMainWindow();
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == 主_帮助_标签_) {
            show_about(host_);
            // Returning true consumes the release, so the label does nothing more with it.
            return true;
        }
        if (watched == 公司主页_标签_) {
            open_maker_home_page();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

BackofficeMainWindow* open_backoffice_main_window() {
    auto window = std::make_unique<BackofficeMainWindow>();
    // With this attribute the window deletes itself on close, so whoever holds the released
    // pointer does not own it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // create() runs before the window is shown, so it appears with its data and panels in place.
    window->create();
    window->showMaximized();
    window->raise();
    window->activateWindow();
    return window.release();
}

} // namespace backoffice
