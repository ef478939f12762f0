// Display-free access to the busy popup ("正在处理数据,请稍候 ..."), so that
// show_message and document numbering, which run without a display, can
// close it or take its always-on-top state away. The Qt half installs the
// hooks (install_qt_platform); without them every call does nothing.
#pragma once

#include <functional>

namespace platform::ui {

struct BusyWindowHooks {
    std::function<void()> close;              // destroy the popup (its destroy handler runs)
    std::function<bool()> is_open;
    std::function<void(bool)> set_topmost;
};

void set_busy_window_hooks(BusyWindowHooks hooks);

void close_busy_window();
bool busy_window_open();
void set_busy_window_topmost(bool topmost);

} // namespace platform::ui
