#include "common/grid_loader.h"

#include "common/configuration.h"

#include "common/column_limits.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace common {

namespace {

using platform::text::fixed_text;
using platform::text::to_number;
using platform::ui::ListModel;

// Position of the first occurrence of `word`, letter case ignored; npos when none.
std::size_t find_ignoring_case(const std::string& text, const std::string& word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it == text.end() ? std::string::npos : static_cast<std::size_t>(it - text.begin());
}

bool contains_ignoring_case(const std::string& text, const std::string& word) {
    return find_ignoring_case(text, word) != std::string::npos;
}

bool all_digits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A trailing limit clause that the loader applies while reading.
struct LimitClause {
    std::string statement; // the statement without the clause
    long long count = 0;
    long long offset = 0;
};

// Only a strict trailing clause is taken off: the text after the last
// lower-case " limit " must be a row count ("n"), "n offset b" or "b,n",
// all of them whole numbers. Anything else is not a limit clause and goes
// to the database as written.
std::optional<LimitClause> split_limit_clause(const std::string& statement) {
    static const std::string limit = " limit ";
    const std::size_t at = statement.rfind(limit);
    if (at == std::string::npos) return std::nullopt;
    const std::string clause = platform::text::trim(std::string_view(statement).substr(at + limit.size()));

    std::string count_text, offset_text;
    bool with_offset = true;
    if (const std::size_t at_offset = find_ignoring_case(clause, " offset "); at_offset != std::string::npos) {
        count_text = platform::text::trim(std::string_view(clause).substr(0, at_offset));
        offset_text = platform::text::trim(std::string_view(clause).substr(at_offset + 8));
    } else if (const std::size_t comma = clause.find(','); comma != std::string::npos) {
        offset_text = platform::text::trim(std::string_view(clause).substr(0, comma));
        count_text = platform::text::trim(std::string_view(clause).substr(comma + 1));
    } else {
        count_text = clause;
        with_offset = false;
    }
    if (!all_digits(count_text) || (with_offset && !all_digits(offset_text))) return std::nullopt;
    // Larger than any row count or offset a statement could mean.
    if (count_text.size() > 18 || offset_text.size() > 18) return std::nullopt;

    LimitClause out;
    out.statement = statement.substr(0, at);
    out.count = std::stoll(count_text);
    out.offset = offset_text.empty() ? 0 : std::stoll(offset_text);
    return out;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A date value as the database layer gives it back: "2009-03-07" (or the
// runtime's "2009年3月7日"), beginning with 1 or 2.
bool looks_like_date(const std::string& text) {
    if (text.empty() || (text.front() != '1' && text.front() != '2')) return false;
    if (ends_with(text, "日")) return true;
    if (text.size() < 8 || text.size() > 10) return false;
    int dashes = 0;
    for (char c : text) {
        if (c == '-') ++dashes;
        else if (c < '0' || c > '9') return false;
    }
    return dashes == 2;
}

// `date_column`: the record set typed the field as a date or date-time;
// only such a cell is rewritten as a date (a batch number "2023-05-01" in a
// text column stays as it is).
std::string format_cell(const platform::ui::ListColumn& column, std::string text, int weight_places, bool date_column) {
    const std::string& title = column.title;
    if (text.empty() && column.alignment == platform::ui::Alignment::Right) text = "0";
    if (title == "金额" || title == "成本单价") {
        text = fixed_text(to_number(text), 2);
    } else if (title == "单价/kg" ||
               (title.find("报价") != std::string::npos && title.find("报价单") == std::string::npos &&
                title.find("报价日期") == std::string::npos && title.find("报价利润") == std::string::npos &&
                title.find("报价规则") == std::string::npos && title.find("报价更新") == std::string::npos)) {
        // A price column keeps three decimals: shown with all of them, so
        // that a price read back and saved again is the price stored.
        text = platform::text::shown_text(to_number(text), 2, price_decimals);
    }
    if (title == "配方量" || title == "投料量") text = fixed_text(to_number(text), weight_places);
    if (date_column && looks_like_date(text)) {
        if (auto value = parse_datetime(text)) {
            text = date_text(*value, 0);
            // The runtime's empty dates.
            if (text == "1899-1-1" || text == "1900-1-1" || text == "100-1-1") text.clear();
        }
    }
    return text;
}

std::string& last_grid_statement_store() {
    thread_local std::string statement;
    return statement;
}

} // namespace

const std::string& last_grid_statement() { return last_grid_statement_store(); }

int weight_decimals(platform::db::Database& db) {
    const long long places =
        platform::text::to_integer(db_read_field_eq(db, "system_setup", "设置", "项目", "重量小数位"));
    if (places < 0 || places > 5) return 4;
    return static_cast<int>(places);
}

void reset_grid(ListModel& grid, std::optional<int> keep_layout) {
    const bool keep = keep_layout && *keep_layout != 0;
    if (!keep) grid.set_font("宋体", 9);
    grid.clear_rows();
    if (grid.column_count() == 0 || grid.column_title(0) != "*") {
        platform::ui::ListColumn marker;
        marker.title = "*";
        marker.width = 20;
        grid.insert_column(0, marker);
    } else if (!keep) {
        grid.set_column_width(0, 20);
    }
}

void recordset_move_to(platform::db::RecordSet& records, long long n) {
    // An offset of n passes over n records, as an SQL offset does: reading
    // goes on at record n + 1.
    for (long long i = 0; i < n && !records.at_end(); ++i) records.next();
}

bool is_column_hidden(platform::db::Database& db, const std::string& column_title) {
    // The account's hidden columns, read once for the session.
    const std::string login_name = read_current_user();
    platform::db::RecordSet hidden = configuration_query(db, "select [屏蔽字段名称] from system_col_limit where " +
                                                                 sql_eq(db, "用户名", login_name) + ";");
    for (bool more = hidden.first(); more; more = hidden.next())
        if (hidden.text(1) == column_title) return true;
    return false;
}

void lay_out_columns_from_records(platform::db::Database& db, ListModel& grid, const platform::db::RecordSet& records,
                                  const std::string& type_table) {
    std::vector<platform::ui::ListColumn> columns;
    for (int f = 1; f <= records.field_count(); ++f) {
        platform::ui::ListColumn column;
        column.title = records.field_name(f);
        const bool date = ends_with(column.title, "日期") || column.title == "有效期至";
        const bool numeric = !date && !type_table.empty() && !db.column_is_text(type_table, column.title);
        column.kind = numeric ? platform::ui::numeric_kind : 0;
        column.alignment = numeric ? platform::ui::Alignment::Right : platform::ui::Alignment::Left;
        column.width = numeric ? 70 : date ? 80 : 100;
        columns.push_back(column);
    }
    ListModel::Batch batch(grid);
    grid.clear();
    for (const auto& column : columns) grid.add_column(column);
}

void lay_out_columns_from_statement(platform::db::Database& db, ListModel& grid, const std::string& statement,
                                    const std::string& type_table) {
    lay_out_columns_from_records(db, grid, db.query(statement), type_table);
}

namespace {

// The rows of the statement into the grid, inside the caller's batch.
int fill_grid(platform::db::Database& db, ListModel& grid, const std::string& statement,
              const GridLoadOptions& options) {
    const int weight_places = options.weight_places ? *options.weight_places : weight_decimals(db);

    // The limit clause comes off before the order rule, so that an order
    // clause lands in front of where the limit stood and a sort column and
    // a limit work together.
    const std::optional<LimitClause> limit = split_limit_clause(statement);
    std::string sql = limit ? limit->statement : statement;

    if (!contains_ignoring_case(sql, " order by ")) {
        std::string sort_name;
        if (options.sort_column) sort_name = platform::db::quote_identifier(grid.column_title(*options.sort_column));
        if (!sort_name.empty()) sql += " order by " + sort_name;
        else if (!contains_ignoring_case(statement, " limit ")) sql += " order by [ID]";
    }

    last_grid_statement_store() = sql;
    platform::db::RecordSet records = db.query(sql);
    if (options.columns_from_records) lay_out_columns_from_records(db, grid, records, *options.columns_from_records);

    reset_grid(grid, options.keep_layout);
    if (options.first_column_title) grid.set_column_title(1, *options.first_column_title);

    records.first();
    if (limit) recordset_move_to(records, limit->offset);

    const int row_picture = options.row_picture.value_or(0);
    const std::string key_column = options.key_column.value_or(std::string());
    const std::string key_value = options.key_value.value_or(std::string());
    const int key_picture = options.key_picture.value_or(0);
    const bool row_numbers = !(options.no_row_numbers && *options.no_row_numbers == 1);
    const int columns = grid.column_count();
    // Each grid column as the stored column it is read, formatted and hidden as.
    std::vector<platform::ui::ListColumn> sources(grid.columns().begin(), grid.columns().end());
    for (platform::ui::ListColumn& source : sources)
        for (const auto& [title, stored] : options.stored_titles)
            if (source.title == title) source.title = stored;

    long long shown = 0;
    if (!(limit && limit->count == 0)) {
        while (!records.at_end()) {
            ++shown;
            int picture = -1;
            if (row_picture >= 0)
                picture = (!key_column.empty() && records.text(key_column) == key_value) ? key_picture : row_picture;
            const int row = grid.add_row(row_numbers ? std::to_string(shown) : std::string(), picture);
            for (int c = 1; c < columns; ++c) {
                const platform::ui::ListColumn& column = sources[static_cast<std::size_t>(c)];
                grid.set_cell(row, c,
                              format_cell(column, records.text(column.title), weight_places,
                                          records.is_date_field(column.title)));
            }
            grid.set_item(row, platform::text::to_integer(records.text("ID")));
            if (limit && shown >= limit->count) break;
            records.next();
        }
    }
    records.close();

    // Fitting after each cell to the content, never narrower than before,
    // comes to this once the rows are in; a hidden (width 0) column stays hidden.
    if (options.fit_widths && *options.fit_widths == 1 && grid.row_count() > 0) {
        for (int c = 1; c < columns; ++c) {
            const int noted = grid.column_width(c);
            if (noted == 0) continue;
            grid.set_column_width(c, std::max(noted, grid.content_width(c)));
        }
    }

    // Columns hidden from this user stay in place and show blank; their
    // cells keep the stored values, so a save never writes them back empty.
    for (int c = 1; c < columns; ++c)
        grid.set_column_blanked(c, is_column_hidden(db, sources[static_cast<std::size_t>(c)].title));

    return grid.row_count();
}

} // namespace

int load_grid_from_sql(platform::db::Database& db, ListModel& grid, const std::string& statement,
                       const GridLoadOptions& options) {
    const std::string tag = grid.tag();
    // Hidden while it fills; shown again after the batch has told the views
    // about the new rows, so that the showing is not lost inside it.
    grid.set_visible(false);
    int loaded = 0;
    {
        ListModel::Batch batch(grid);
        loaded = fill_grid(db, grid, statement, options);
        grid.set_tag(tag);
    }
    grid.set_visible(true);
    return loaded;
}

} // namespace common
