#include "common/ui/common_windows.h"

#include "common/error_log.h"
#include "common/grid_loader.h"
#include "common/number_retry.h"
#include "common/program.h"
#include "common/ui/error_dialog.h"
#include "common/ui/login_dialog.h"
#include "common/ui/number_retry_popup.h"
#include "platform/print/form_print.h"

namespace common {

void install_common_windows() {
    set_error_dialog_window(run_error_dialog);
    set_number_wait_window(run_number_retry_popup);
    set_login_command(run_login_dialog);
    // A printed form leaves out what the screen blanks for the operator.
    platform::print::set_hidden_column_rule(is_column_hidden);
}

} // namespace common
