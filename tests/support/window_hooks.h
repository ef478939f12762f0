// The program-wide hooks of the window libraries (the common windows and
// the platform's Qt half) put back to what a test program starts with: the
// form printer's rule for the hidden columns (which install_common_windows
// sets), the file choosers of the list export and the backup, the step a
// restore brings older tables up with (start_backoffice sets it), and the
// custom paper last chosen. The window fixtures call it beside
// reset_program_hooks() (program_hooks.h), which the other fixtures use
// alone: their programs do not link these libraries.
#pragma once

#include "common/ui/list_export_window.h"
#include "common/ui/print_settings_dialog.h"
#include "platform/maker/maintenance.h"
#include "platform/maker/system_commands.h"
#include "platform/print/form_print.h"

namespace testsupport {

inline void reset_window_hooks() {
    platform::print::set_hidden_column_rule({});
    platform::maker::set_backup_file_chooser({});
    platform::maker::set_restored_tables_step({});
    common::set_export_file_chooser({});
    common::set_chosen_custom_paper("");
}

} // namespace testsupport
