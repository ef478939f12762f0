/*
 * Reads every stored column of a document's header and line rows and folds them into one text
 * stamp, which changes whenever any stored value changes. document_stamp reads plainly, for a
 * window opening a document. lock_stamped_document reads the same columns through lock_rows inside
 * a posting, header first and lines second. Both hand their rows to document_stamp_of, so the two
 * stamps compare alike. Both find the rows by the column named form + 单编号.
 */
#include "common/documents/stamp.h"

#include "common/data_access.h"
#include "platform/db/database.h"

namespace common {

namespace {

// Selects the given columns of the matching rows in [ID] order, so the lines come out in the same
// order on every read. A query that does not open gives no rows, which the callers treat as a
// missing document.
std::vector<std::map<std::string, std::string>> read_rows(Database& db, const std::string& table,
                                                          const std::vector<std::string>& fields,
                                                          const std::string& where_clause) {
    std::vector<std::map<std::string, std::string>> rows;
    std::string list;
    // Each field is bracketed and the fields are comma-joined: {"ID","状态"} gives [ID],[状态].
    for (const std::string& field : fields) list += (list.empty() ? "[" : ",[") + field + "]";
    platform::db::RecordSet records =
        db.query("select " + list + " from " + sql_table(table) + " where " + where_clause + " order by [ID]");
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
    // Only the first header row counts; any further header rows are ignored.
    if (header.empty()) return {};
    // Each value with its length, so that no two different documents read alike.
    std::string stamp;
    const auto add_row = [&](const std::map<std::string, std::string>& row) {
        // The std::map yields its columns sorted by name, so read order does not matter. For
        // example, {ID: "7", X: "ab"} adds ID=1:7X=2:ab and a newline.
        for (const auto& [column, value] : row) stamp += column + "=" + std::to_string(value.size()) + ":" + value;
        stamp += "\n";
    };
    add_row(header.front());
    for (const auto& line : lines) add_row(line);
    return stamp;
}

std::vector<std::string> document_stamped_columns(Database& db, const std::string& table) {
    std::vector<std::string> columns = db.column_names(table);
    // With no column names the stamp reads [ID] alone.
    if (columns.empty()) columns.emplace_back("ID");
    return columns;
}

std::string document_stamp(Database& db, const std::string& form, const std::string& number) {
    // An empty number gives "" without querying.
    if (number.empty()) return {};
    const std::string key = sql_eq(db, form + "单编号", number);
    const std::string header_table = header_table_of_form(db, form);
    const auto header = read_rows(db, header_table, document_stamped_columns(db, header_table), key);
    // Without a header row the result is "", even if line rows remain.
    if (header.empty()) return {};
    const std::string line_table = line_table_of_form(db, form);
    return document_stamp_of(header, read_rows(db, line_table, document_stamped_columns(db, line_table), key));
}

LockedDocument lock_stamped_document(Database& db, LockRank rank, const std::string& form, const std::string& number) {
    LockedDocument document;
    const std::string key = sql_eq(db, form + "单编号", number);
    const std::string header_table = header_table_of_form(db, form);
    document.header = lock_rows(db, rank, header_table, document_stamped_columns(db, header_table), key);
    // If the header lock fails, ok stays false and the stamp stays empty.
    if (!document.header.ok) return document;
    // The lines under a lock as well: a read under a lock sees what other
    // users committed before on every engine, a plain read may not.
    const std::string line_table = line_table_of_form(db, form);
    const LockedRows lines = lock_rows(db, rank, line_table, document_stamped_columns(db, line_table), key);
    if (!lines.ok) return document;
    // A header that is gone still gives ok true, with no header rows and an empty stamp.
    document.stamp = document_stamp_of(document.header.rows, lines.rows);
    document.ok = true;
    return document;
}

} // namespace common
