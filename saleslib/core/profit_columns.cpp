/*
 * Checks the audit right on the audited form and hides a list's cost and profit columns.
 */
#include "saleslib/core/profit_columns.h"

#include "common/choosers.h"
#include "platform/ui/core/list_model.h"

namespace saleslib {

bool may_audit(platform::db::Database& db) {
    return common::has_document_right(db, audited_form, common::right_change_status);
}

const std::vector<std::string>& profit_columns() {
    static const std::vector<std::string> columns{"成本",   "毛利",     "毛利率",   "预算毛利",
                                                  "总纯利", "总纯利率", "分组成本", "总毛利"};
    return columns;
}

// Each listed column present is blanked, set to width 0 and emptied in every row; absent titles
// are skipped.
void hide_profit_columns(platform::ui::ListModel& list) {
    for (const std::string& title : profit_columns()) {
        const int column = list.column_index(title);
        if (column < 0) continue;
        list.set_column_blanked(column, true);
        list.set_column_width(column, 0);
        for (int row = 0; row < list.row_count(); ++row) list.set_cell(row, column, "");
    }
}

} // namespace saleslib
