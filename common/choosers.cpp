/*
 * Serves the chooser windows without a display. The rights checks read the operator's role and
 * then the guize_cl_yw row for the role and form. The pick-list and keyword-list loaders build SQL
 * and fill a combo or a grid. The document chooser fills its list through the configured-list
 * engine and turns the current row into a "|"-joined reply. Listing and reply both take the form's
 * header table and key columns from read_document_form, so a form with no header table gives an
 * empty list and an empty reply. chooser_request and chooser_result are two process-wide strings
 * through which an opener and its window pass texts.
 */
#include "common/choosers.h"

#include "common/data_access.h"
#include "common/error_log.h"
#include "common/grid_loader.h"
#include "common/list_query.h"
#include "common/messages.h"
#include "common/role.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

namespace common {

namespace {

using platform::db::Database;
using platform::db::RecordSet;
using platform::ui::ListModel;

} // namespace

// A function-local static, built on the first call and then shared by every caller for the rest of
// the process; chooser_result works the same way.
std::string& chooser_request() {
    static std::string text;
    return text;
}

std::string& chooser_result() {
    static std::string text;
    return text;
}

bool check_document_right(Database& db, const std::string& form_name, int kind) {
    const bool allowed = has_document_right(db, form_name, kind);
    if (allowed) return true;
    // A role or a right that could not be read is no refusal: the server
    // is out of reach, and the cashier is told so.
    if (db.link_lost()) show_connection_lost();
    else show_message("无操作权限！", message_warning);
    return false;
}

bool has_document_right(Database& db, const std::string& form_name, int kind) {
    const std::string role = current_user_role(db, true);
    // The administrator role is granted before any rights table is read.
    if (role == administrator_role) return true;

    const std::string where = sql_eq(db, "角色", role) + " and " + sql_eq(db, "业务名称", form_name);
    // The row's existence alone grants right_open; every other kind also needs one column of that
    // same row.
    bool allowed = db_exists(db, "guize_cl_yw", where);
    if (allowed && kind != right_open) {
        // A kind outside the enum maps to nullptr and is refused: kind 7 passes the existence
        // check but reads no column, so it answers false.
        const char* column = kind == right_print           ? "打印"
                             : kind == right_delete        ? "删除"
                             : kind == right_change_status ? "改变状态"
                                                           : nullptr;
        // Only the exact text "√" grants the right; a blank or any other mark refuses it.
        allowed = column && db_read_field_where(db, "guize_cl_yw", column, where) == "√";
    }
    return allowed;
}

void fill_pick_list_combo(Database& db, std::vector<PickListItem>& combo, const std::string& type) {
    // Cleared first, so a second call replaces the items instead of appending to them.
    combo.clear();
    RecordSet records = db.query("select * from setup_sz where " + sql_eq(db, "类型", type) + " order by [ID]");
    for (records.first(); !records.at_end(); records.next())
        combo.push_back({records.text("项目"), platform::text::to_integer(records.text("ID"))});
}

std::string load_keyword_list(Database& db, const std::string& table, ListModel& list, const std::string& keyword,
                              int row_picture, const std::optional<DateRange>& dates,
                              const std::optional<std::string>& status_column,
                              const std::optional<std::string>& status_value) {
    // Column 1 is the first data column. Its quoted title orders the result, and when quoting
    // gives an empty text, no order by is added.
    const std::string first_column = platform::db::quote_identifier(list.column_title(1));
    // A status column given without a value filters on "Y".
    const std::string status = status_column ? sql_eq(db, *status_column, status_value.value_or("Y")) : std::string();
    const std::string range =
        dates ? sql_bracket_range_condition(db.engine(), dates->column, dates->from, dates->to) : std::string();

    std::vector<std::string> conditions;
    if (!keyword.empty()) {
        // The first data column always starts the OR chain. Columns 2 onward join it unless their
        // title is numeric or a date.
        std::string any = keyword_like_condition(db, list.column_title(1), keyword);
        for (int column = 2; column < list.column_count(); ++column) {
            const std::string title = list.column_title(column);
            if (is_numeric_column(title) || is_date_column(title)) continue;
            const std::string clause = keyword_like_condition(db, title, keyword);
            // A column whose like condition comes back empty is skipped, and " or " only goes
            // between non-empty clauses, so an empty first clause leaves no leading " or ".
            if (!clause.empty()) any += (any.empty() ? "" : " or ") + clause;
        }
        // The parentheses keep the ORs from binding with the ANDs of the status and date
        // conditions.
        if (!any.empty()) conditions.push_back("(" + any + ")");
    }
    if (!status.empty()) conditions.push_back(status);
    if (!range.empty()) conditions.push_back(range);

    std::string statement = "select * from " + sql_table(table);
    // The first condition gets " where " and the rest " and ". With a keyword and a status this
    // gives select * from <table> where (<ors>) and <status>.
    for (std::size_t i = 0; i < conditions.size(); ++i) statement += (i == 0 ? " where " : " and ") + conditions[i];
    if (!first_column.empty()) statement += " order by " + first_column;

    GridLoadOptions options;
    options.row_picture = row_picture;
    options.keep_layout = 1;
    load_grid_from_sql(db, list, statement, options);
    return statement;
}

void set_document_list_columns(Database& db, ListModel& list, const std::string& form_name) {
    std::vector<ConfiguredColumn> columns = configured_list_columns(db, form_name);
    // A form with no configured columns gets the chooser's designed ones.
    if (columns.empty()) columns = {{"客户结帐单编号", 230}, {"货单编号", 190}};
    set_configured_list_columns(list, columns);
}

int load_document_list(Database& db, ListModel& list, const std::string& form_name, const DocumentQuery& query) {
    const DocumentForm form = read_document_form(db, form_name);
    ConfiguredListRequest request;
    request.form_name = form_name;
    request.from = query.from;
    request.to = query.to;
    request.keyword = query.keyword;
    request.header_table = form.header_table;
    request.date_column = form.date_column;
    request.key_column = form.key_column;
    request.keep_columns = true;
    // Added in both branches, so only 销售商品 settlements are ever listed.
    const std::string sales_only = " and " + sql_eq(db, "结帐类型", "销售商品");
    // With no warehouse, the status slot filters on 状态. With one, that slot holds 分仓 and 状态 moves
    // into the extra condition, so both filters still apply.
    if (query.warehouse.empty()) {
        request.status_column = "状态";
        request.status_value = "已结帐";
        request.extra_condition = sales_only;
    } else {
        request.status_column = "分仓";
        request.status_value = query.warehouse;
        request.extra_condition = " and " + sql_eq(db, "状态", "已结帐") + sales_only;
    }
    // Checked after the request is built: a form with no header table empties the list and returns
    // 0 without querying.
    if (form.header_table.empty()) {
        list.clear_rows();
        return 0;
    }
    return load_configured_list(db, list, request).rows;
}

std::string document_reply_of_row(Database& db, const ListModel& list, const std::string& form_name) {
    const int row = list.current_row();
    // No current row (negative) gives an empty reply without touching the database.
    if (row < 0) return {};
    const DocumentForm form = read_document_form(db, form_name);
    if (platform::db::quote_identifier(form.header_table).empty()) return {};

    RecordSet records = db.query("select * from " + platform::db::quote_identifier(form.header_table) +
                                 " where [ID]=" + std::to_string(list.item(row)));
    // A record deleted since the list was loaded gives an empty reply.
    if (!records.first()) return {};
    auto key_value = [&records](const std::string& column) {
        // An empty column name becomes "*", so the reply always has four fields: ID 12, key XS001
        // and no second or third key give "12|XS001|*|*".
        return column.empty() ? std::string("*") : records.text(column);
    };
    return records.text("ID") + "|" + records.text(form.key_column) + "|" + key_value(form.key_column2) + "|" +
           key_value(form.key_column3);
}

std::optional<std::string> choose_listed_document(Database& db, const ListModel& list, const std::string& form_name,
                                                  bool from_button) {
    const int row = list.current_row();
    if (row < 0) {
        if (from_button) show_message("请选择一条记录！", message_info);
        return std::nullopt;
    }
    // Only lists that have a 状态 column are checked; a list without one never refuses a voided
    // document.
    if (list.column_index("状态") >= 0 && list.cell(row, "状态") == "已作废") {
        show_message("此业务已作废！", message_warning);
        return std::nullopt;
    }
    std::string reply = document_reply_of_row(db, list, form_name);
    // An empty reply, such as a vanished record, returns nullopt without a message, so the window
    // stays open.
    if (reply.empty()) return std::nullopt;
    return reply;
}

} // namespace common
