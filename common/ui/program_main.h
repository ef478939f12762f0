// The main routine every Qt program of the suite shares: the application
// (ended when its last window closes), the Qt platform and the common
// windows, then the program's own start with the event loop to run.
#pragma once

#include <functional>

namespace common {

using EventLoop = std::function<int()>;
int run_qt_program(int argc, char** argv, const char* application_name,
                   const std::function<int(const EventLoop& run_event_loop)>& start);

} // namespace common
