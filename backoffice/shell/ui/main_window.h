// The back office's main window: banner, logo, toolbar, the menus 系统 and
// 帮助 (and the pop-up menus 资料配置 and 管理分析 at the toolbar's arrows,
// and 销售模块 under its toolbar button: the sales library's windows),
// the workbench that holds the two work panels, the status bar with its
// four parts and the operator-session heartbeat 时钟3.
//
// Creation (create()) connects the window's database component 外部数据库,
// publishes it as the program's ConnectionHandle, shows the caption, logo and
// status bar behind a splash, checks the operator session and starts the
// heartbeat, then builds the work panels through the installed factory and
// loads their first pages. A failed connection or a refused session ends the
// program.
#pragma once

#include "backoffice/shell/modules.h"
#include "platform/db/database.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace platform::ui { class Timer; }

namespace backoffice {

struct MainWindowGeometry;

// The two work panels in the workbench, and how their first pages load.
struct WorkPanels {
    QWidget* purchase = nullptr; // upper half
    QWidget* sales = nullptr;    // lower half
    std::function<void()> load_first_pages;
};
// Builds the panels inside `workbench` on the main window's component. The
// program installs it; without one the workbench stays empty.
using WorkPanelFactory = std::function<WorkPanels(QWidget* workbench, platform::db::Database& db)>;
void set_work_panel_factory(WorkPanelFactory factory);

class BackofficeMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit BackofficeMainWindow(QWidget* parent = nullptr);
    ~BackofficeMainWindow() override;

    void create();

    platform::db::Database& database() { return database_; }
    const std::string& connectionHandle() const { return host_.connection; }
    const ModuleHost& host() const { return host_; }

    // 进销_工作台图片框, and the panels placed in it (laid out with the window).
    QFrame* workbench() const { return 进销_工作台图片框_; }
    void setWorkPanels(QWidget* purchase, QWidget* sales);

    QToolBar* toolbar() const { return 工作选择_工具条1_; }
    QMenu* dataSetupMenu() const { return 资料配置_; }
    QMenu* managementMenu() const { return 管理分析_; }
    // The sales library's modules, filled by create() from the registry.
    QMenu* salesMenu() const { return 销售模块_; }
    void fillSalesMenu();
    platform::ui::Timer& heartbeat() { return *时钟3_; }

    // The status bar's parts as shown (状态标签1..4).
    QStringList statusTexts() const;
    void fillStatusBar();
    void layoutMainWindow();

    // What a menu item of 资料配置 / 管理分析 runs.
    void runMenuItem(const MenuItem& item);
    // The panels query again: the data under them may have been replaced.
    void reloadWorkPanels();
    // The exit questions; true when the program is to end (the session is
    // then offline already).
    bool confirmExit();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void buildToolbar();
    QMenu* buildPopupMenu(const char* title, const std::vector<MenuItem>& items);
    void applyGeometry(const MainWindowGeometry& geometry);
    void onHeartbeat();

    platform::db::Database database_; // 外部数据库
    ModuleHost host_;
    std::unique_ptr<platform::ui::Timer> 时钟3_;
    bool exiting_ = false;

    QWidget* centre_ = nullptr;
    QLabel* 宽顶横条_ = nullptr;
    QLabel* 细顶横条_ = nullptr;
    QFrame* 主细分界_外形框_ = nullptr;
    QLabel* 图片框1_ = nullptr;
    QLabel* 标签1_ = nullptr;
    QLabel* 标签2_ = nullptr;
    QToolBar* 工作选择_工具条1_ = nullptr;
    QLabel* 主_帮助_标签_ = nullptr;
    QLabel* 公司主页_标签_ = nullptr;
    QFrame* 进销_工作台图片框_ = nullptr;
    QFrame* 状态条1_ = nullptr;
    QFrame* 状态外形框1_ = nullptr;
    QLabel* 状态标签_[4] = {};
    QMenu* 资料配置_ = nullptr;
    QMenu* 管理分析_ = nullptr;
    QMenu* 销售模块_ = nullptr;
    QToolButton* 销售模块_按钮_ = nullptr;
    QWidget* purchase_panel_ = nullptr;
    QWidget* sales_panel_ = nullptr;
    // Loads the panels' first pages again (after a restore or an initialisation).
    std::function<void()> reload_panels_;
};

// The splash while the main window is created: 标签1, the progress bar
// 进度条1 (white background, green bar) and the logo.
class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(QWidget* owner);
    void setSteps(int steps);
    void step();
    void finish();
};

// The module library files found in the module folder, by name.
std::vector<std::string> module_files_found();

// Loads the main window non-modally, maximised, and runs its creation. It
// deletes itself when it closes.
BackofficeMainWindow* open_backoffice_main_window();

} // namespace backoffice
