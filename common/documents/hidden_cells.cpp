/*
 * Reads the stored values of a grid's hidden columns before a save deletes a document's rows, and
 * gives them back when the grid cell of such a column is empty. The values are keyed by the stored
 * row's [ID] and the grid column index. The constructor does all the reading. It returns early,
 * keeping nothing, for a new document, when no column is hidden, or when no grid row carries an
 * item number. In any of those cases cell returns the grid's own text. The object holds a
 * reference to the grid, so it must not outlive it.
 */
#include "common/documents/hidden_cells.h"

#include "common/data_access.h"
#include "common/grid_loader.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

namespace common {

namespace {

const char* const goods_column = "商品编号";

// Field numbers run from 1 to field_count, and names are compared without regard to case, as the
// grid titles are.
bool has_field(const platform::db::RecordSet& records, const std::string& name) {
    for (int f = 1; f <= records.field_count(); ++f)
        if (platform::text::iequals(records.field_name(f), name)) return true;
    return false;
}

} // namespace

KeptHiddenCells::KeptHiddenCells(platform::db::Database& db, const platform::ui::ListModel& grid,
                                 const std::string& table, const std::string& key_condition)
    : grid_(grid) {
    if (key_condition.empty()) return;
    // Column 0 is the mark column, never written.
    for (int c = 1; c < grid.column_count(); ++c) {
        const std::string title = grid.column_title(c);
        if (!title.empty() && is_column_hidden(db, title)) hidden_columns_.push_back(c);
    }
    if (hidden_columns_.empty()) return;
    bool any_loaded_row = false;
    // When every row's item is 0, the query is skipped and nothing is kept.
    for (const platform::ui::ListRow& row : grid.rows()) any_loaded_row = any_loaded_row || row.item != 0;
    if (!any_loaded_row) return;

    platform::db::RecordSet records = db.query("select * from " + sql_table(table) + " where " + key_condition);
    // Goods are compared only when both the grid and the stored rows have a 商品编号 column; otherwise
    // the [ID] alone picks the stored row.
    match_goods_ = grid.column_index(goods_column) >= 0 && has_field(records, goods_column);
    for (bool more = records.first(); more; more = records.next()) {
        // operator[] creates an entry for every stored row, even one with no hidden field, and
        // rows sharing an [ID] fold into one entry.
        StoredRow& stored = stored_[platform::text::to_integer(records.text("ID"))];
        if (match_goods_) stored.goods = records.text(goods_column);
        for (int column : hidden_columns_) {
            const std::string title = grid.column_title(column);
            // A hidden grid column that the table lacks gets no stored value, so its empty cell
            // stays empty.
            if (has_field(records, title)) stored.values[column] = records.text(title);
        }
    }
    records.close();
}

std::string KeptHiddenCells::cell(int row, int column) const {
    std::string text = grid_.cell(row, column);
    // A non-empty cell is written as it stands, even in a hidden column.
    if (!text.empty() || stored_.empty()) return text;
    const auto kept = stored_.find(grid_.item(row));
    if (kept == stored_.end()) return text;
    // Example: a grid row with item 12 and goods A002, set against stored [ID] 12 with goods A001,
    // keeps its empty cell.
    if (match_goods_ && kept->second.goods != grid_.cell(row, goods_column)) return text;
    const auto value = kept->second.values.find(column);
    return value == kept->second.values.end() ? text : value->second;
}

std::string KeptHiddenCells::cell(int row, const std::string& title) const {
    const int column = grid_.column_index(title);
    // An unknown title gives an empty text instead of reading column -1.
    return column < 0 ? std::string() : cell(row, column);
}

} // namespace common
