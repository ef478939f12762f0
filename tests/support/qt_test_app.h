// The one QApplication of a window test run (offscreen; set by the harness).
#pragma once

class QApplication;

namespace testsupport { QApplication& qt_app(); }
