/*
 * Provides the start-up pieces that need no display. One process-wide instance lock lives in a
 * function-local static: ensure_single_instance takes it, release_single_instance lets it go, and
 * holds_single_instance reports on it, so a release followed by an ensure takes the same lock
 * again. Two more functions read system_info to build the window caption and the status bar's
 * texts and widths. The layout grows each stretching control by how far the window exceeds the
 * design size, and never shrinks a control below it.
 */
#include "backoffice/shell/start.h"

#include "common/connection.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/messages.h"
#include "common/program.h"
#include "common/role.h"
#include "platform/files/instance_lock.h"
#include "platform/ui/core/end_program.h"

#include <algorithm>

namespace backoffice {

namespace {

// One lock for the whole process, built on first use, so every function below sees the same held
// state.
platform::files::InstanceLock& instance_lock() {
    static platform::files::InstanceLock lock;
    return lock;
}

} // namespace

void ensure_single_instance() {
    if (instance_lock().try_acquire(instance_lock_name)) return;
    // A runtime folder that was refused is a fatal start, kept apart from the ordinary case of
    // another copy holding the lock.
    if (instance_lock().folder_refused()) {
        common::show_message(unsafe_runtime_folder_text + platform::files::fallback_runtime_folder(),
                             common::message_error, true);
        platform::ui::end_program(platform::ui::exit_fatal);
        // If end_program comes back, this return keeps the already-running message from following
        // the folder error.
        return;
    }
    common::show_message(already_running_text, common::message_info, true);
    platform::ui::end_program(platform::ui::exit_user_stop);
}

void release_single_instance() { instance_lock().release(); }

bool holds_single_instance() { return instance_lock().held(); }

void run_backoffice_initialisers() { common::init_module_titles(); }

std::string main_window_caption(platform::db::Database& db, const std::string& field1, const std::string& field2) {
    // Both fields must be non-empty. With either one empty, the caption is the system_info name
    // and version joined by a bare hyphen.
    if (!field1.empty() && !field2.empty()) return field1 + " - " + field2;
    return common::db_read_field_eq(db, "system_info", "项目值", "项目", "软件名称") + "-" +
           common::db_read_field_eq(db, "system_info", "项目值", "项目", "版本号");
}

std::vector<StatusPart> status_bar_parts(platform::db::Database& db) {
    const std::string login = common::read_current_user();
    return {
        {" 企业名称:" + common::db_read_field_eq(db, "system_info", "项目值", "项目", "企业名称"), 298},
        {"服务器:" + common::read_connection_settings(), 168},
        {"角色策略:" + common::login_role(db, login), 130},
        {"登陆帐号:" + login, 0},
    };
}

MainWindowGeometry layout_main_window(int width, int height, int client_height) {
    // This is the growth beyond the design size, and a smaller window gives 0. For example, a
    // 1024-wide window gives dx 244, so each top bar becomes 776 + 244 = 1020 wide.
    const int dx = std::max(0, width - design_width);
    const int dy = std::max(0, height - design_height);
    MainWindowGeometry g;
    g.宽顶横条 = {0, 0, 776 + dx, 64};
    g.细顶横条 = {0, 64, 776 + dx, 6};
    g.主细分界_外形框 = {0, 72, 776 + dx, 2};
    g.图片框1 = {8, 8, 50, 50};
    g.工作选择_工具条1 = {232, 2, 400 + dx, 62};
    g.主_帮助_标签 = {705 + dx, 44, 60, 18};
    g.公司主页_标签 = {645 + dx, 44, 60, 18};
    g.进销_工作台图片框 = {0, 76, 776 + dx, 440 + dy};

    // The status bar sits at the bottom of the client area, but never above the workbench's bottom
    // edge at 516 + dy.
    const int status_top = std::max(76 + 440 + dy, client_height - 20);
    g.状态条1 = {0, status_top, 780 + dx, 20};
    g.状态外形框1 = g.状态条1;
    // Four equal parts, each 193.5 + dx / 4, in whole pixels.
    const int part = static_cast<int>(193.5 + dx / 4.0);
    // For example, dx 244 gives part = int(193.5 + 61) = 254, so the labels start at x 0, 254, 508
    // and 762.
    for (int i = 0; i < 4; ++i) g.状态标签[i] = {i * part, 0, part, 20};

    // The purchase list takes half the workbench; the sales panel starts 3
    // pixels below it and takes the rest less 3.
    const Box& bench = g.进销_工作台图片框;
    const int upper = bench.height / 2;
    g.purchase_panel = {0, 0, bench.width, upper};
    // For example, a 440-high workbench gives a purchase panel 220 high and a sales panel from y
    // 223 that is 214 high. The max keeps a tiny bench from giving a negative height.
    g.sales_panel = {0, upper + 3, bench.width, std::max(0, bench.height - upper - 6)};
    return g;
}

} // namespace backoffice
