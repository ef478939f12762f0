#include "common/choosers.h"

#include "common/data_access.h"
#include "common/grid_loader.h"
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

const char* const administrator_role = "管理员";

// Column titles that hold numbers: they are never searched by keyword.
const char* const numeric_words[] = {
    "数",   "价",   "额",   "入",   "出",   "值",   "率",   "税",   "重",     "利",     "龄",     "ID",   "应收",
    "实收", "应付", "实付", "成本", "费用", "序号", "索引", "长度", "宽度",   "借方",   "贷方",   "列宽", "顺序",
    "流水", "节点", "积分", "批次", "其他", "年龄", "工资", "附件", "凭证号", "父项目", "会计年", "会计期间"};

bool contains(const std::string& text, const std::string& word) { return text.find(word) != std::string::npos; }

bool looks_numeric(const std::string& title) {
    if (contains(title, "编号") || contains(title, "名称")) return false;
    for (const char* word : numeric_words)
        if (contains(title, word)) return true;
    return false;
}

bool looks_like_date(const std::string& title) { return contains(title, "日期") || contains(title, "时间"); }

// "[column] like '%keyword%' ESCAPE ..."; "" when the column cannot be quoted.
std::string contains_keyword(Database& db, const std::string& column, const std::string& keyword) {
    const std::string quoted = platform::db::quote_identifier(column);
    if (quoted.empty()) return {};
    return quoted + " like " + db.literal("%" + platform::db::escape_like(keyword) + "%") +
           platform::db::like_escape_clause(db.engine());
}

// "[column]>='from' and [column]<='to'"
std::string date_range_condition(Database& db, const std::string& column, const DateTime& from, const DateTime& to) {
    const std::string quoted = platform::db::quote_identifier(column);
    if (quoted.empty()) return {};
    return quoted + ">=" + db.literal(sql_date_text(from)) + " and " + quoted + "<=" + db.literal(sql_date_text(to));
}

int configured_width(const std::string& title, const std::string& stored) {
    const std::string trimmed = platform::text::trim(stored);
    const double width = platform::text::to_number(trimmed);
    if (!trimmed.empty() && width <= 1e-7) return 0;
    const std::size_t bytes = platform::text::utf8_to_gbk(title).size();
    return bytes >= 12 ? static_cast<int>(8 * bytes) : 80;
}

void add_column(ListModel& list, const std::string& title, int width) {
    platform::ui::ListColumn column;
    column.title = title;
    column.width = width;
    list.add_column(column);
}

} // namespace

std::string& chooser_request() {
    static std::string text;
    return text;
}

std::string& chooser_result() {
    static std::string text;
    return text;
}

bool check_document_right(Database& db, const std::string& form_name, int kind) {
    const std::string role = current_user_role(db, true);
    if (role == administrator_role) return true;

    const std::string where = sql_eq(db, "角色", role) + " and " + sql_eq(db, "业务名称", form_name);
    bool allowed = db_exists(db, "guize_cl_yw", where);
    if (allowed && kind != right_open) {
        const char* column = kind == right_print    ? "打印"
                             : kind == right_delete ? "删除"
                             : kind == right_change_status ? "改变状态"
                                                           : nullptr;
        allowed = column && db_read_field_where(db, "guize_cl_yw", column, where) == "√";
    }
    if (!allowed) show_message("无操作权限！", message_warning);
    return allowed;
}

void fill_pick_list_combo(Database& db, std::vector<PickListItem>& combo, const std::string& type) {
    combo.clear();
    RecordSet records = db.query("select * from setup_sz where " + sql_eq(db, "类型", type) + " order by [ID]");
    for (records.first(); !records.at_end(); records.next())
        combo.push_back({records.text("项目"), platform::text::to_integer(records.text("ID"))});
}

std::string load_keyword_list(Database& db, const std::string& table, ListModel& list, const std::string& keyword,
                              int row_picture, const std::optional<DateRange>& dates,
                              const std::optional<std::string>& status_column,
                              const std::optional<std::string>& status_value) {
    const std::string first_column = platform::db::quote_identifier(list.column_title(1));
    const std::string status =
        status_column ? sql_eq(db, *status_column, status_value.value_or("Y")) : std::string();
    const std::string range = dates ? date_range_condition(db, dates->column, dates->from, dates->to) : std::string();

    std::vector<std::string> conditions;
    if (!keyword.empty()) {
        std::string any = contains_keyword(db, list.column_title(1), keyword);
        for (int column = 2; column < list.column_count(); ++column) {
            const std::string title = list.column_title(column);
            if (looks_numeric(title) || looks_like_date(title)) continue;
            const std::string clause = contains_keyword(db, title, keyword);
            if (!clause.empty()) any += (any.empty() ? "" : " or ") + clause;
        }
        if (!any.empty()) conditions.push_back("(" + any + ")");
    }
    if (!status.empty()) conditions.push_back(status);
    if (!range.empty()) conditions.push_back(range);

    std::string statement = "select * from " + sql_table(table);
    for (std::size_t i = 0; i < conditions.size(); ++i) statement += (i == 0 ? " where " : " and ") + conditions[i];
    if (!first_column.empty()) statement += " order by " + first_column;

    GridLoadOptions options;
    options.row_picture = row_picture;
    options.keep_layout = 1;
    load_grid_from_sql(db, list, statement, options);
    return statement;
}

DocumentForm read_document_form(Database& db, const std::string& form_name) {
    DocumentForm form;
    RecordSet records = db.query("select * from setup_biaodan where " + sql_eq(db, "表单名称", form_name));
    // Every row is read: the last one wins.
    for (records.first(); !records.at_end(); records.next()) {
        form.header_table = records.text("库");
        form.line_table = records.text("表");
        form.key_column = records.text("索引");
        form.date_column = records.text("日期字段");
        form.split_by_warehouse = records.text("是否分仓");
        form.warehouse_list_type = records.text("分仓设置名");
        form.key_column2 = records.text("关键字段2");
        form.key_column3 = records.text("关键字段3");
    }
    return form;
}

void set_document_list_columns(Database& db, ListModel& list, const std::string& form_name) {
    ListModel::Batch batch(list);
    list.clear();
    add_column(list, "*", 50);
    RecordSet records =
        db.query("select * from setup_biaodan_zdy where " + sql_eq(db, "业务名称", form_name) + " order by [序号]");
    for (records.first(); !records.at_end(); records.next()) {
        const std::string title = records.text("列表字段");
        add_column(list, title, configured_width(title, records.text("显示长度")));
    }
    if (list.column_count() == 1) {
        add_column(list, "客户结帐单编号", 230);
        add_column(list, "货单编号", 190);
    }
}

std::string document_list_statement(Database& db, const DocumentForm& form, const ListModel& list,
                                    const DocumentQuery& query) {
    std::vector<std::string> conditions;
    const std::string range = date_range_condition(db, form.date_column, query.from, query.to);
    if (!range.empty()) conditions.push_back(range);

    if (!query.keyword.empty()) {
        std::string any;
        for (int column = 1; column < list.column_count(); ++column) {
            const std::string title = list.column_title(column);
            if (looks_numeric(title) || looks_like_date(title)) continue;
            const std::string clause = contains_keyword(db, title, query.keyword);
            if (!clause.empty()) any += (any.empty() ? "" : " or ") + clause;
        }
        if (any.empty()) any = contains_keyword(db, form.key_column, query.keyword);
        // No column to search at all: the keyword finds nothing.
        conditions.push_back(any.empty() ? std::string("1=0") : "(" + any + ")");
    }

    conditions.push_back(sql_eq(db, "状态", "已结帐"));
    conditions.push_back(sql_eq(db, "结帐类型", "销售商品"));
    if (!query.warehouse.empty()) conditions.push_back(sql_eq(db, "分仓", query.warehouse));

    std::string statement = "select * from " + platform::db::quote_identifier(form.header_table);
    for (std::size_t i = 0; i < conditions.size(); ++i) statement += (i == 0 ? " where " : " and ") + conditions[i];
    return statement;
}

int load_document_list(Database& db, ListModel& list, const std::string& form_name, const DocumentQuery& query) {
    const DocumentForm form = read_document_form(db, form_name);
    if (platform::db::quote_identifier(form.header_table).empty()) {
        list.clear_rows();
        return 0;
    }
    GridLoadOptions options;
    options.row_picture = -1;
    options.keep_layout = 1;
    return load_grid_from_sql(db, list, document_list_statement(db, form, list, query), options);
}

std::string document_reply_of_row(Database& db, const ListModel& list, const std::string& form_name) {
    const int row = list.current_row();
    if (row < 0) return {};
    const DocumentForm form = read_document_form(db, form_name);
    if (platform::db::quote_identifier(form.header_table).empty()) return {};

    RecordSet records = db.query("select * from " + platform::db::quote_identifier(form.header_table) +
                                 " where [ID]=" + std::to_string(list.item(row)));
    if (!records.first()) return {};
    auto key_value = [&records](const std::string& column) {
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
    if (list.column_index("状态") >= 0 && list.cell(row, "状态") == "已作废") {
        show_message("此业务已作废！", message_warning);
        return std::nullopt;
    }
    std::string reply = document_reply_of_row(db, list, form_name);
    if (reply.empty()) return std::nullopt;
    return reply;
}

} // namespace common
