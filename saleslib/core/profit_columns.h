// Who sees cost, profit and margin. They are for those with the right to
// audit the sales deliveries (changing the status of 销售送货): for anyone
// else they stay out of every window of the library, its print and its
// export. The query windows hide them after every load.
#pragma once

#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

// The form whose status the audit changes.
inline constexpr const char* audited_form = "销售送货";

// May the signed-in user audit, and see cost, profit and margin?
bool may_audit(platform::db::Database& db);

// The columns that show cost, profit or margin, in any list of any window.
const std::vector<std::string>& profit_columns();

// Blanks and empties the list's cost, profit and margin columns, for a
// user who may not audit: the screen shows nothing, and print, export and
// the column settings have nothing to show. The query windows call it after
// every load (QueryWindow::shows_profit).
void hide_profit_columns(platform::ui::ListModel& list);

} // namespace saleslib
