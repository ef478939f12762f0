// The program-wide hooks and values of the common services and of the
// platform's display-free half, put back to what a test program starts
// with; and the base of the fixtures, which does so when each test ends.
// A hook a test installs (the SQL-error dialog as a recorder, a login
// command, a number wait window, a connection opener, a commit fault) would
// otherwise reach into the next test of the same program, often into a
// fixture or a local that is gone.
//
// Left alone on purpose:
// - the prompter and the end-program handler: the fixtures hold them in
//   scopes (PrompterScope, EndProgramThrows) that put back what was there
//   when they end, after TearDown;
// - the program clock: every test program installs its still clock once
//   (still_clock.cpp) and a test that needs another holds it in a
//   ClockScope; emptying it would make each pause a real one.
// The window libraries' hooks are put back by reset_window_hooks()
// (window_hooks.h), which only the window fixtures link.
#pragma once

#include "common/choosers.h"
#include "common/connection.h"
#include "common/error_log.h"
#include "common/message_title.h"
#include "common/messages.h"
#include "common/number_retry.h"
#include "common/program.h"
#include "platform/db/database.h"
#include "platform/ui/core/busy_window.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/core/timer.h"

#include <gtest/gtest.h>

namespace testsupport {

inline void reset_program_hooks() {
    common::set_error_dialog_window({});
    common::set_remembered_database(nullptr);
    common::set_login_command({});
    common::set_module_message_title("");
    common::set_number_wait_window({});
    common::set_connection_opener({});
    // A commit fault a test armed and its commits never met.
    platform::db::set_commit_fault_hook({});
    // No main window has published its connection yet.
    common::main_connection_address() = 0;
    common::chooser_request().clear();
    common::chooser_result().clear();
    // The test programs make their QApplication without the Qt platform's
    // hooks (qt_test_app.cpp): no busy popup and hand-driven timers unless
    // a test installs them.
    platform::ui::set_busy_window_hooks({});
    platform::ui::set_timer_factory({});
    // Keys a picker of the last test kept for the next box.
    platform::ui::take_typed_ahead();
}

// The base of every fixture whose tests run the common services: the
// program-wide hooks are put back when each test ends, whatever it
// installed. A fixture that overrides TearDown calls its base's last.
class ProgramTest : public ::testing::Test {
protected:
    void TearDown() override { reset_program_hooks(); }
};

} // namespace testsupport
