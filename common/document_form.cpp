/*
 * Looks up one form in setup_biaodan by its 表单名称 and copies eight columns of each matching row
 * into a DocumentForm, so the last row read sets every field.
 */
#include "common/document_form.h"

#include "common/data_access.h"
#include "platform/db/database.h"

namespace common {

using platform::db::Database;
using platform::db::RecordSet;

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
    // With no matching row every field stays empty, so offers_warehouse() is false.
    return form;
}

} // namespace common
