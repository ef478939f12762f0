// 商品需求: a list of goods that are needed (item, spec, quantity in
// packages or in small units, note), submitted into the requirements table
// hpxq with today's date. No display is needed: the window hands over its
// grid (the mark column "*" first, then the columns below by title).
#pragma once

#include "common/datetime.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

inline constexpr const char* requirements_table = "hpxq";
inline constexpr const char* requirements_empty_message = "没有商品需求，请重新核对！";
inline constexpr const char* requirements_failed_message = "商品需求提交失败，请重新核对！";
inline constexpr const char* requirements_done_message = "商品需求提交成功！";
inline constexpr const char* requirements_duplicate_question = "重复录入，请核对！是否继续？";
inline constexpr const char* requirements_quantity_message = "需求数量必须是大于0的数字！";
inline constexpr const char* requirements_resubmit_question = "列表中有已经提交过的商品需求，是否再次提交？";

// A typed quantity: a number above 0, as a whole (blanks around it allowed);
// nullopt for "", "abc", "0" or "-1".
std::optional<double> requirement_quantity(const std::string& text);

// The grid's columns after the mark column.
const std::vector<const char*>& requirement_columns();

// The two quantity boxes: packages to small units and back, as plain number
// text, with the small units in one package (at least 1).
std::string small_units_of(const std::string& packages, double units_per_package);
std::string packages_of(const std::string& small_units, double units_per_package);

// The grid rows (0-based) whose 商品编号 is this item, in order.
std::vector<int> rows_of_item(const platform::ui::ListModel& grid, const std::string& item_number);

// Fills what an imported row lacks from the goods table: 商品编号 by name,
// 商品名称 and 规格编号 by number, 规格 from the goods' [包装规格].
void complete_imported_requirements(platform::db::Database& db, platform::ui::ListModel& grid);

// Writes one hpxq row per grid row with [汇总日期] = today, all rows in one
// transaction: every line is stored, or (a failed write, a quantity that is
// not a number) none. Shows the outcome; true when everything was stored.
bool submit_requirements(platform::db::Database& db, const platform::ui::ListModel& grid,
                         const common::DateTime& today = common::now_local());

} // namespace saleslib
