#include "common/ui/program_main.h"

#include "common/ui/common_windows.h"
#include "platform/ui/qt_platform.h"

#include <QApplication>

namespace common {

int run_qt_program(int argc, char** argv, const char* application_name,
                   const std::function<int(const EventLoop& run_event_loop)>& start) {
    QApplication application(argc, argv);
    application.setApplicationName(QString::fromUtf8(application_name));
    // The main window is the program: when it is gone, the program ends.
    application.setQuitOnLastWindowClosed(true);

    platform::ui::install_qt_platform(application);
    install_common_windows();

    return start([] { return QApplication::exec(); });
}

} // namespace common
