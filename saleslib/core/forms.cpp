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

std::string preview_document_number(platform::db::Database& db, const std::string& form_name) {
    // The same composition the save reserves under (group code included),
    // so the number shown is the number stored unless another machine
    // stores one of the form first.
    return common::next_document_number(db, form_name, false);
}

} // namespace saleslib
