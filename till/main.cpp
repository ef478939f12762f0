// tillora: the point-of-sale program.
#include "common/ui/common_windows.h"
#include "platform/ui/qt_platform.h"
#include "till/checkout/ui/till_program.h"
#include "till/returns/ui/return_windows.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tillora"));
    // The main window is the program: when it is gone, the program ends.
    application.setQuitOnLastWindowClosed(true);

    platform::ui::install_qt_platform(application);
    common::install_common_windows();
    till::install_return_windows();

    return till::start_till([] { return QApplication::exec(); });
}
