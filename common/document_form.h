// A document form's definition as the lists and choosers read it from
// setup_biaodan: its tables, key and date columns, and warehouse split.
#pragma once

#include <string>

namespace platform::db { class Database; }

namespace common {

// The form's definition (setup_biaodan, last row).
struct DocumentForm {
    std::string header_table;      // [库]
    std::string line_table;        // [表]
    std::string key_column;        // [索引]
    std::string date_column;       // [日期字段]
    std::string split_by_warehouse;   // [是否分仓]
    std::string warehouse_list_type;  // [分仓设置名]
    std::string key_column2;       // [关键字段2]
    std::string key_column3;       // [关键字段3]

    // The warehouse combo is offered: [分仓设置名] is set and [是否分仓] is "Y".
    bool offers_warehouse() const { return !warehouse_list_type.empty() && split_by_warehouse == "Y"; }
};
DocumentForm read_document_form(platform::db::Database& db, const std::string& form_name);

} // namespace common
