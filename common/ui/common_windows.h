// The windows of the common services that routines without a display open
// through a hook: the SQL-error dialog (show_error_dialog), the
// document-number retry popup (wait_for_locked_number) and the login
// (call_login), and the form printer's rule for the columns hidden from the
// operator (is_column_hidden). A program installs them once, after install_qt_platform.
#pragma once

namespace common { void install_common_windows(); } // namespace common
