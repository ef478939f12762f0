// The start of the back office and what its main window shows and computes
// without a display: the single-instance check, the caption, the status
// bar's four parts and the layout for a window size.
#pragma once

#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace backoffice {

inline constexpr const char* already_running_text = "本程序已经运行！";
// Followed by the folder: it is not this user's own.
inline constexpr const char* unsafe_runtime_folder_text = "运行目录不属于当前用户，程序不能启动：";
// The lock's name in the user's runtime folder.
inline constexpr const char* instance_lock_name = "halvern";

// Takes the single-instance lock for the life of the process. When another
// copy holds it: "本程序已经运行！" (information) and the program ends with
// exit code 0 - before anybody is asked to sign in, so a second copy never
// writes lib/userinfo.dat.
void ensure_single_instance();
// Lets the lock go (log-off, before the successor starts).
void release_single_instance();
bool holds_single_instance();

// The module initialisers: the program title for the untyped boxes (a
// damaged lib/systeminfo.dat ends the program).
void run_backoffice_initialisers();

// Field 1 + " - " + field 2 of the system-info file; when either is empty,
// system_info 软件名称 + "-" + 版本号.
std::string main_window_caption(platform::db::Database& db, const std::string& field1, const std::string& field2);

struct StatusPart {
    std::string text;
    int width = 0; // 0 for the last: the rest of the bar
};
// " 企业名称:" + the store (298), "服务器:" + the server of lib/Connect.dat
// (168), "角色策略:" + the operator's role (130), "登陆帐号:" + the login.
std::vector<StatusPart> status_bar_parts(platform::db::Database& db);

// Sizes of the design.
inline constexpr int design_width = 780;
inline constexpr int design_height = 588;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

// Where the main window's controls go for a window of this size (the
// minimum is the design size). `client_height` is the height under the
// menu bar, where the status bar sits at the bottom.
struct MainWindowGeometry {
    Box 宽顶横条, 细顶横条, 主细分界_外形框, 图片框1, 工作选择_工具条1, 主_帮助_标签, 公司主页_标签;
    Box 进销_工作台图片框, 状态条1, 状态外形框1;
    Box 状态标签[4];
    // Inside the workbench: the purchase panel above, the sales panel below.
    Box purchase_panel, sales_panel;
};
MainWindowGeometry layout_main_window(int width, int height, int client_height);

} // namespace backoffice
