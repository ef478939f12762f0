// The chooser windows' routines that need no display: the document rights
// of a role, pick-list combos, the keyword list of the goods pick list, the
// document chooser's list and its reply. The windows (common/ui/
// document_chooser.h, common/ui/goods_pick_list.h) show what these give.
#pragma once

#include "common/datetime.h"
#include "common/document_form.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace common {

// The texts a chooser window and its opener share: the opener puts its
// request in, the window leaves its answer (empty: nothing chosen).
std::string& chooser_request();
std::string& chooser_result();

// ---- document rights --------------------------------------------------------

enum DocumentRight { right_change_status = 0, right_delete = 1, right_print = 2, right_open = 3 };

// May the current operator's role (read from the database) do this with
// the form's documents? 管理员 always may; any other role needs a
// guize_cl_yw row for the role and the form, which is enough to open
// them; printing, deleting and changing the status also need "√" in that
// row's [打印], [删除] or [改变状态]. A refusal shows "无操作权限！" as a
// warning and answers false; a role or right that could not be read because
// the server is out of reach shows connection_lost_message instead.
bool check_document_right(platform::db::Database& db, const std::string& form_name, int kind);
// The same answer without the message, for what a window shows or hides.
bool has_document_right(platform::db::Database& db, const std::string& form_name, int kind);

// ---- pick lists ---------------------------------------------------------------

struct PickListItem {
    std::string text;   // [项目]
    long long id = 0;   // [ID]
};

// Empties the combo's items and adds the setup_sz items of the type, in
// the database's order by [ID].
void fill_pick_list_combo(platform::db::Database& db, std::vector<PickListItem>& combo, const std::string& type);

// ---- keyword lists -------------------------------------------------------------

struct DateRange {
    std::string column;   // the date column of the table
    DateTime from;
    DateTime to;
};

// Fills the list (keeping its columns) from the table with the rows whose
// list columns contain the keyword: the list's first data column always,
// each later one unless its title looks numeric or like a date. A status
// column keeps the rows whose column holds the status value ("Y" when no
// value is given); a date range keeps the rows within it. Ordered by the
// first data column; each row gets the row picture. Returns the statement
// it loaded. An empty keyword lists every row (within status and dates).
std::string load_keyword_list(platform::db::Database& db, const std::string& table, platform::ui::ListModel& list,
                              const std::string& keyword, int row_picture,
                              const std::optional<DateRange>& dates = std::nullopt,
                              const std::optional<std::string>& status_column = std::nullopt,
                              const std::optional<std::string>& status_value = std::nullopt);

// ---- the document chooser ------------------------------------------------------

// Sets the chooser list's columns: the row-number column "*", then the
// form's configured list columns (setup_biaodan_zdy by [序号]): a
// [显示长度] of 0 hides one, any other 80 pixels wide, or 8 pixels per
// GBK byte of a title of 12 bytes or more. A form with no configured
// columns gets the designed ones: 客户结帐单编号 (230) and 货单编号 (190).
void set_document_list_columns(platform::db::Database& db, platform::ui::ListModel& list, const std::string& form_name);

struct DocumentQuery {
    DateTime from;
    DateTime to;
    std::string keyword;
    std::string warehouse;   // the warehouse combo's text; empty: every warehouse
};

// Fills the list (its columns as set) with the settled sales documents of
// the form through the configured-list engine (common/list_query.h): date
// column within the range, [状态]='已结帐' (or [分仓] = the warehouse when
// one is given, with [状态] then in the extra condition),
// [结帐类型]='销售商品', the keyword in the listed text columns and, when
// they hold nothing, in the line table. Row numbers in column 0, each row's
// item the record's [ID]. Returns the rows shown.
int load_document_list(platform::db::Database& db, platform::ui::ListModel& list, const std::string& form_name,
                       const DocumentQuery& query);

// The reply for the list's current row: the record's [ID], its key column,
// and the values of [关键字段2] and [关键字段3] ("*" for a name the form
// leaves empty), joined by "|". Empty without a current row or when the
// record is gone.
std::string document_reply_of_row(platform::db::Database& db, const platform::ui::ListModel& list,
                                  const std::string& form_name);

// Choosing the current row: without one, nothing (the button path shows
// "请选择一条记录！" as information when `from_button`); a row whose 状态
// column reads "已作废" is refused with the warning "此业务已作废！".
// Either way nullopt: the window stays. Otherwise the reply.
std::optional<std::string> choose_listed_document(platform::db::Database& db, const platform::ui::ListModel& list,
                                                  const std::string& form_name, bool from_button);

} // namespace common
