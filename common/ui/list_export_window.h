// Exporting a list to a workbook from a window: the save dialog ("导出",
// .xlsx), the please-wait window while it is written, and the closing
// message. The print-query window's export (its right is checked by the
// window) and the work panels' export (which checks the export right itself,
// as every path to an export must) share it.
#pragma once

#include "common/report_print.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

// The print-query window's export: messages as that window shows them.
void export_list_to_excel(const platform::ui::ListModel& list, PrintVariant variant = PrintVariant::backoffice,
                          QWidget* parent = nullptr);
// The work panels' export: refused without the export right; an empty list
// gives a workbook with the titles only. The save dialog offers the file
// `name`-<date>-<time>.xlsx in the user's folder, as the backup offers its file.
void export_panel_to_excel(platform::db::Database& db, const platform::ui::ListModel& list, QWidget* parent = nullptr,
                           const std::string& name = {});

// The save dialog; tests install one that answers without a display. The
// chooser is given the file the dialog offers (empty: none, the export
// folder) and returns the file name, nullopt when cancelled. The Qt dialog
// asks before it replaces an existing file.
using ExportFileChooser = std::function<std::optional<std::string>(QWidget* parent, const std::string& offered)>;
void set_export_file_chooser(ExportFileChooser chooser);

} // namespace common
