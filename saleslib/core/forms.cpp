#include "saleslib/core/forms.h"

#include "common/data_access.h"
#include "common/numbering.h"
#include "platform/db/database.h"

namespace saleslib {

std::string document_status(platform::db::Database& db, const std::string& form_name,
                            const std::string& document_number) {
    platform::db::RecordSet form =
        db.query("select [库],[索引] from setup_biaodan where " + common::sql_eq(db, "表单名称", form_name));
    form.first();
    if (form.at_end()) return {};
    const std::string table = form.text("库");
    const std::string key = form.text("索引");
    if (table.empty() || key.empty()) return {};
    return common::db_read_field_where(db, table, "状态", common::sql_eq(db, key, document_number));
}

namespace {

std::vector<std::map<std::string, std::string>> read_rows(platform::db::Database& db, const std::string& table,
                                                          const std::vector<std::string>& fields,
                                                          const std::string& where_clause) {
    std::vector<std::map<std::string, std::string>> rows;
    std::string list;
    for (const std::string& field : fields) list += (list.empty() ? "[" : ",[") + field + "]";
    platform::db::RecordSet records =
        db.query("select " + list + " from " + common::sql_table(table) + " where " + where_clause + " order by [ID]");
    if (!records.is_open()) return rows;
    for (bool more = records.first(); more; more = records.next()) {
        auto& row = rows.emplace_back();
        for (const std::string& field : fields) row[field] = records.text(field);
    }
    return rows;
}

} // namespace

std::string document_stamp_of(const std::vector<std::map<std::string, std::string>>& header,
                              const std::vector<std::map<std::string, std::string>>& lines) {
    if (header.empty()) return {};
    // Each value with its length, so that no two different documents read alike.
    std::string stamp;
    const auto add_row = [&](const std::map<std::string, std::string>& row) {
        for (const auto& [column, value] : row) stamp += column + "=" + std::to_string(value.size()) + ":" + value;
        stamp += "\n";
    };
    add_row(header.front());
    for (const auto& line : lines) add_row(line);
    return stamp;
}

std::vector<std::string> document_stamped_columns(platform::db::Database& db, const std::string& table) {
    std::vector<std::string> columns = db.column_names(table);
    if (columns.empty()) columns.emplace_back("ID");
    return columns;
}

std::string document_stamp(platform::db::Database& db, const std::string& form, const std::string& number) {
    if (number.empty()) return {};
    const std::string key = common::sql_eq(db, form + "单编号", number);
    const std::string header_table = common::header_table_of_form(db, form);
    const auto header = read_rows(db, header_table, document_stamped_columns(db, header_table), key);
    if (header.empty()) return {};
    const std::string line_table = common::line_table_of_form(db, form);
    return document_stamp_of(header, read_rows(db, line_table, document_stamped_columns(db, line_table), key));
}

std::string preview_document_number(platform::db::Database& db, const std::string& form_name) {
    // The same composition the save reserves under (group code included),
    // so the number shown is the number stored unless another machine
    // stores one of the form first.
    return common::next_document_number(db, form_name, false);
}

} // namespace saleslib
