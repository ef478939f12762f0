#include "tests/support/qt_test_app.h"

#include <QApplication>

namespace testsupport {

QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "platform_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: windows of a failed test may still hold on to it.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace testsupport

// Fontconfig keeps its caches until the process ends; that is not ours to
// report when the leak checker of a sanitized build looks at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
