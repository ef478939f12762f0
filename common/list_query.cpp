/*
 * Builds SQL fragments for configured document lists and runs them. load_configured_list reads the
 * form's header and line tables and its configured columns, then searches the header table by date
 * range, keyword and role restriction. When a keyword found no header row, it widens the search to
 * the line table's text columns, exact first, then as a substring. Finally it fills the list
 * model. The builders return condition or clause pieces that the engine concatenates, several of
 * them empty when a name cannot be quoted, so that piece drops out. The request is read and also
 * written: its step records which search gave the rows, so a later page can rerun only that
 * search.
 */
#include "common/list_query.h"

#include "common/connection.h"
#include "common/data_access.h"
#include "common/document_form.h"
#include "common/grid_loader.h"
#include "common/numbering.h"
#include "common/role.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"

namespace common {

namespace {

using platform::db::Database;
using platform::db::Engine;
using platform::db::RecordSet;
using platform::ui::ListModel;

// Column words that mark a column holding numbers.
const char* const numeric_words[] = {
    "数",   "价",   "额",   "入",   "出",   "值",   "率",   "税",   "重",     "利",     "龄",     "ID",      "应收",
    "实收", "应付", "实付", "成本", "费用", "序号", "索引", "长度", "宽度",   "借方",   "贷方",   "列宽",    "顺序",
    "流水", "节点", "积分", "批次", "其他", "年龄", "工资", "附件", "凭证号", "父项目", "会计年", "会计期间"};

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// The Access engine delimits date literals with #; every other engine uses single quotes.
std::string date_quote(Engine engine) { return engine == Engine::Access ? "#" : "'"; }

// with_time 1 writes date and time, or only the time when time_only is also 1. Any other value,
// omitted included, writes only the date.
std::string value_text(const DateTime& value, const std::optional<int>& with_time,
                       const std::optional<int>& time_only) {
    if (with_time && *with_time == 1) return (time_only && *time_only == 1) ? time_text(value) : datetime_text(value);
    return sql_date_text(value);
}

// Unless between is 1, writes two comparisons joined by and. The default operators >= and <=
// include both ends of the range.
std::string range_condition(Engine engine, const std::string& column, const DateTime& from, const DateTime& to,
                            const DateRangeOptions& o) {
    const std::string q = date_quote(engine);
    const std::string a = q + value_text(from, o.with_time, o.time_only) + q;
    const std::string b = q + value_text(to, o.with_time, o.time_only) + q;
    if (o.between && *o.between == 1) return column + " between " + a + " and " + b;
    return column + o.from_operator.value_or(">=") + a + " and " + column + o.to_operator.value_or("<=") + b;
}

// Counts code points, not bytes: each byte that is not a UTF-8 continuation byte (10xxxxxx) starts
// a character, so a two-character Chinese group of six bytes counts 2.
std::size_t utf8_length(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// "[T]." or "" for a name that cannot be quoted.
std::string table_prefix(const std::string& table) {
    const std::string quoted = platform::db::quote_identifier(table);
    return quoted.empty() ? std::string() : quoted + ".";
}

bool is_administrator(const std::string& role) { return role == administrator_role; }

// A stored value that trims to a number at or below zero gives width 0. Any other stored value is
// not used, and the width comes from the title's GBK byte count: 8 per byte from 12 bytes up, else
// 80. A six-character Chinese title (12 GBK bytes) gets 96.
int column_width(const std::string& title, const std::string& stored) {
    const std::string trimmed = platform::text::trim(stored);
    if (!trimmed.empty() && platform::text::at_most_zero(platform::text::to_number(trimmed))) return 0;
    const std::size_t bytes = platform::text::utf8_to_gbk(title).size();
    return bytes >= 12 ? static_cast<int>(8 * bytes) : 80;
}

// The restriction of a step: the role's group, the status filter and the
// caller's extra condition.
std::string restriction(Database& db, const ConfiguredListRequest& request, const std::string& role,
                        const std::string& group, const std::string& key_column, const std::string& table,
                        bool qualify) {
    std::string s;
    // With qualify, the status column carries the table prefix so the condition stays unambiguous
    // once the header is joined to its line table.
    const std::string prefix = qualify ? table_prefix(table) : std::string();
    const bool with_status = request.status_column && !request.status_column->empty();
    const std::string status =
        with_status ? prefix + sql_eq(db, *request.status_column, request.status_value.value_or("")) : std::string();
    // Non-administrators get the group prefix and the status; administrators get only the status.
    // Both pieces begin with " and ", so they append to a where clause that already holds a
    // condition.
    if (!is_administrator(role)) {
        if (!group.empty()) s += group_prefix_condition(db.engine(), key_column, group, table, qualify);
        if (with_status) s += " and " + status + " ";
    } else if (with_status) {
        s += " and " + status;
    }
    // The extra condition is appended as the caller wrote it; when qualified, its bracketed
    // columns gain the table prefix through qualify_condition_columns.
    if (request.extra_condition && !request.extra_condition->empty())
        s += qualify ? qualify_condition_columns(table, *request.extra_condition) : *request.extra_condition;
    return s;
}

} // namespace

// ---- builders ----------------------------------------------------------------------

std::string sql_date_range_condition(Engine engine, const std::string& column, const DateTime& from, const DateTime& to,
                                     const DateRangeOptions& options) {
    return range_condition(engine, column, from, to, options);
}

// An unquotable column gives an empty condition, which load_configured_list treats as no date
// range (1=1).
std::string sql_bracket_range_condition(Engine engine, const std::string& column, const DateTime& from,
                                        const DateTime& to, const DateRangeOptions& options) {
    const std::string quoted = platform::db::quote_identifier(column);
    if (quoted.empty()) return {};
    return range_condition(engine, quoted, from, to, options);
}

// Defaults to equality; any other operator is pasted as given between the column and the literal.
std::string sql_date_compare_condition(Engine engine, const std::string& column, const DateTime& value,
                                       std::optional<int> with_time, std::optional<std::string> op,
                                       std::optional<int> time_only) {
    const std::string q = date_quote(engine);
    return column + op.value_or("=") + q + value_text(value, with_time, time_only) + q;
}

// Keeps keys whose first utf8_length(group) characters equal the group literal. The substring
// function's name depends on the engine, with substring as the default. An empty group or an
// unquotable key gives no condition.
std::string group_prefix_condition(Engine engine, const std::string& key_column, const std::string& group,
                                   const std::string& table, bool qualify) {
    const std::string key = platform::db::quote_identifier(key_column);
    if (group.empty() || key.empty()) return {};
    const char* function = "substring";
    switch (engine) {
    case Engine::SQLite:
    case Engine::PostgreSQL:
    case Engine::Oracle:
    case Engine::DB2: function = "substr"; break;
    case Engine::Access: function = "mid"; break;
    default: break;
    }
    const std::string prefix = qualify ? table_prefix(table) : std::string();
    return std::string(" and ") + function + "(" + prefix + key + ",1," + std::to_string(utf8_length(group)) +
           ")=" + platform::db::sql_literal(engine, group) + " ";
}

// A name holding 编号 or 名称 is never numeric, whatever else it holds; otherwise any listed word
// anywhere in the name makes it numeric.
bool is_numeric_column(const std::string& name) {
    if (contains(name, "编号") || contains(name, "名称")) return false;
    for (const char* word : numeric_words)
        if (contains(name, word)) return true;
    return false;
}

bool is_date_column(const std::string& name) { return contains(name, "日期") || contains(name, "时间"); }

// The keyword goes through escape_like and is wrapped in %, so it matches anywhere in the column;
// the engine's escape clause follows the literal.
std::string keyword_like_condition(Database& db, const std::string& column, const std::string& keyword,
                                   const std::string& prefix) {
    const std::string quoted = platform::db::quote_identifier(column);
    if (quoted.empty()) return {};
    return prefix + quoted + " like " + db.literal("%" + platform::db::escape_like(keyword) + "%") +
           platform::db::like_escape_clause(db.engine());
}

// Uses db when it is open; otherwise it opens a temporary connection from connection_text or, when
// that is empty, from the stored settings. A failed open yields 0. With fill false, only the count
// comes back and names is left as it was.
int table_column_names(Database& db, const std::string& table, const std::string& connection_text,
                       std::vector<std::string>& names, bool fill) {
    std::vector<std::string> found;
    if (db.is_open()) {
        found = db.column_names(table);
    } else {
        Database own;
        if (own.open(connection_text.empty() ? connection_string_from_settings() : connection_text))
            found = own.column_names(table);
    }
    if (fill) names = found;
    return static_cast<int>(found.size());
}

namespace {

// An ODBC attribute value in braces, "}" doubled, so that ";" or "}" in it
// cannot end the attribute.
std::string braced(const std::string& value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        // "a}b" becomes {a}}b}.
        if (c == '}') out += '}';
    }
    return out + "}";
}

} // namespace

// kind is parsed as an integer, and an unrecognised kind falls back to the default server driver.
// The password is always braced, while server, database, user and port are pasted as given. The
// connection-text kind returns database unchanged as the whole string, and the dBASE kind uses
// only database's folder, up to and including its last slash or backslash.
std::string connection_string_for(const std::string& kind, const std::string& server, const std::string& database,
                                  const std::string& user, const std::string& password, const std::string& port) {
    const long long k = platform::text::to_integer(kind);
    const std::string pwd = braced(password);
    const auto server_text = [&](const char* driver) {
        return std::string("DRIVER={") + driver + "};SERVER=" + server + ";DATABASE=" + database + ";UID=" + user +
               ";PWD=" + pwd + ";PORT=" + port + ";";
    };
    switch (k) {
    case kind_sql_server: return server_text("SQL Server");
    case kind_oracle: return server_text("Microsoft ODBC for Oracle");
    case kind_db2:
        return "DRIVER={IBM DB2 ODBC DRIVER};HOSTNAME=" + server + ";DATABASE=" + database +
               ";PROTOCOL=TCPIP;UID=" + user + ";PWD=" + pwd + ";PORT=" + port + ";";
    case kind_connection_text: return database;
    case kind_access: return "ODBC;DBQ=" + database + ";Driver={Microsoft Access Driver (*.mdb)};Pwd=" + pwd + ";";
    case kind_dbase: {
        const std::size_t slash = database.find_last_of("\\/");
        const std::string folder = slash == std::string::npos ? std::string() : database.substr(0, slash + 1);
        return "ODBC;DBQ=" + folder + ";Driver={Microsoft dBASE Driver (*.dbf)};Pwd=" + pwd + ";";
    }
    case kind_postgresql:
        return "DRIVER={PostgreSQL ANSI};DATABASE=" + database + ";SERVER=" + server + ";PORT=" + port +
               ";UID=" + user + ";PWD=" + pwd + ";";
    default: return server_text("MySQL ODBC 3.51 Driver");
    }
}

// A stored last connection string wins; otherwise a string is built from the stored kind, server,
// database, user, password and port.
std::string connection_string_from_settings() {
    ConnectionSettings s;
    ConnectionSettingsOutputs outputs;
    outputs.last_connection = &s.last_connection;
    outputs.server = &s.server;
    outputs.database = &s.database;
    outputs.user = &s.user;
    outputs.password = &s.password;
    outputs.port = &s.port;
    outputs.kind = &s.kind;
    read_connection_settings(outputs);
    if (!s.last_connection.empty()) return s.last_connection;
    return connection_string_for(s.kind, s.server, s.database, s.user, s.password, s.port);
}

// Joins one comparison per eligible line column with or. ID, numeric-named, date-named and
// non-text columns are skipped, as are shown columns when exclude_shown is set and columns the
// extra condition names in brackets when check_extra is set. Returns empty when no column
// qualifies.
std::string line_table_search_condition(Database& db, const std::string& line_table,
                                        const std::vector<std::string>& shown, bool exclude_shown,
                                        const std::string& keyword, const std::string& extra, bool check_extra,
                                        bool exact, bool qualify) {
    std::vector<std::string> names;
    const int count = table_column_names(db, line_table, "", names, true);
    // Only the leading columns are considered: with 18 or more, the first 12; otherwise all but
    // six, so 10 columns give 4 and 6 or fewer give none.
    const int considered = count >= 18 ? 12 : count - 6;
    const std::string prefix = qualify ? table_prefix(line_table) : std::string();
    std::string clauses;
    for (int i = 0; i < considered && i < static_cast<int>(names.size()); ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        if (platform::text::iequals(name, "ID") || is_numeric_column(name) || is_date_column(name)) continue;
        // A date column whose name says nothing of it ([有效期至]): PostgreSQL
        // compares no text with it.
        if (!db.column_is_text(line_table, name)) continue;
        if (exclude_shown && std::find(shown.begin(), shown.end(), name) != shown.end()) continue;
        if (check_extra && extra.find("[" + name + "]") != std::string::npos) continue;
        const std::string quoted = platform::db::quote_identifier(name);
        if (quoted.empty()) continue;
        const std::string clause =
            exact ? prefix + quoted + "=" + db.literal(keyword) : keyword_like_condition(db, name, keyword, prefix);
        clauses += (clauses.empty() ? "" : " or ") + clause;
    }
    return clauses;
}

// Only a condition that starts with [ (after an optional " and ") and holds no ".[" yet is
// rewritten; any other shape, and an unquotable table, comes back unchanged.
std::string qualify_condition_columns(const std::string& table, const std::string& condition) {
    if (condition.empty() || condition.find(".[") != std::string::npos) return condition;
    const std::string lead = " and ";
    const std::size_t start = condition.compare(0, lead.size(), lead) == 0 ? lead.size() : 0;
    if (start >= condition.size() || condition[start] != '[') return condition;
    const std::string prefix = table_prefix(table);
    if (prefix.empty()) return condition;
    std::string out;
    bool in_literal = false;
    for (char c : condition) {
        if (c == '\'') in_literal = !in_literal;   // '' inside a literal toggles twice
        // Brackets inside a quoted literal are left alone: " and [a]='x[y]' becomes " and
        // [T].[a]='x[y]'.
        if (c == '[' && !in_literal) out += prefix;
        out += c;
    }
    return out;
}

// ---- the engine ----------------------------------------------------------------------

std::vector<ConfiguredColumn> configured_list_columns(Database& db, const std::string& form_name) {
    // One column per configuration row of the form, in the stored [序号] order, with its width from
    // column_width.
    std::vector<ConfiguredColumn> columns;
    RecordSet records =
        db.query("select * from setup_biaodan_zdy where " + sql_eq(db, "业务名称", form_name) + " order by [序号]");
    for (records.first(); !records.at_end(); records.next()) {
        const std::string title = records.text("列表字段");
        columns.push_back({title, column_width(title, records.text("显示长度"))});
    }
    return columns;
}

// The batch wraps the whole rebuild. The '*' mark column of width 50 comes first, which is why the
// configured columns start at index 1.
void set_configured_list_columns(ListModel& list, const std::vector<ConfiguredColumn>& columns) {
    ListModel::Batch batch(list);
    list.clear();
    platform::ui::ListColumn marker;
    marker.title = "*";
    marker.width = 50;
    list.add_column(marker);
    for (const ConfiguredColumn& c : columns) {
        platform::ui::ListColumn column;
        column.title = c.title;
        column.width = c.width;
        list.add_column(column);
    }
}

// A limit of 0 or more gives LIMIT n, plus OFFSET only when it is positive. With a negative limit
// and a positive offset, SQLite gets LIMIT -1 and MySQL the largest unsigned 64-bit count so they
// accept the offset; other engines take OFFSET alone. With neither, nothing is added.
std::string sql_page_clause(Engine engine, long long offset, long long limit) {
    if (limit >= 0)
        return " LIMIT " + std::to_string(limit) + (offset > 0 ? " OFFSET " + std::to_string(offset) : std::string());
    if (offset <= 0) return {};
    // Every row after the first `offset`: SQLite and MariaDB take an offset
    // only with a limit.
    switch (engine) {
    case Engine::SQLite: return " LIMIT -1 OFFSET " + std::to_string(offset);
    case Engine::MySQL: return " LIMIT 18446744073709551615 OFFSET " + std::to_string(offset);
    default: return " OFFSET " + std::to_string(offset);
    }
}

// With PostgreSQL and a page, the filtered rows are wrapped in a subquery with OFFSET 0. It is
// aliased with the table's own name, so header-qualified order columns still resolve.
std::string sql_select_rows_first(Engine engine, const std::string& table, const std::string& where,
                                  const std::string& page) {
    if (engine != Engine::PostgreSQL || page.empty()) return "select * from " + table + " where " + where + page;
    return "select * from (select * from " + table + " where " + where + " OFFSET 0) as " + table + page;
}

// The list is hidden and its rows cleared before any search; both return paths show it again.
ConfiguredListResult load_configured_list(Database& db, ListModel& list, ConfiguredListRequest& request) {
    ConfiguredListResult result;
    list.set_visible(false);
    list.clear_rows();
    // An empty or missing role falls back to the current user's role.
    const std::string role = request.role && !request.role->empty() ? *request.role : current_user_role(db, true);

    const DocumentForm form = read_document_form(db, request.form_name);
    // With no header table given, the form supplies it and overwrites the request's date and key
    // columns. A given header keeps the caller's date and key columns.
    std::string header = request.header_table.value_or("");
    if (header.empty()) {
        header = form.header_table;
        request.date_column = form.date_column;
        request.key_column = form.key_column;
    }
    const std::string& line_table = form.line_table;
    const std::string& key = request.key_column;
    // The group as the documents' numbers begin with it.
    const std::string group = group_code(role_group_number(db, request.form_name, role));

    // Given columns skip the configuration. Configured columns rebuild the list's columns unless
    // keep_columns is set. With no configuration, the list's existing titles after the mark column
    // are used.
    const std::vector<ConfiguredColumn> configured =
        request.columns ? std::vector<ConfiguredColumn>{} : configured_list_columns(db, request.form_name);
    if (!request.keep_columns && !request.columns) set_configured_list_columns(list, configured);
    std::vector<std::string> titles;
    if (request.columns) {
        titles = *request.columns;
    } else if (!configured.empty()) {
        for (const ConfiguredColumn& c : configured) titles.push_back(c.title);
    } else {
        for (int c = 1; c < list.column_count(); ++c) titles.push_back(list.column_title(c));
    }

    // An unquotable header table ends the load with no rows and no statements, and the list
    // visible.
    const std::string header_name = platform::db::quote_identifier(header);
    if (header_name.empty()) {
        list.set_visible(true);
        return result;
    }

    // The keyword against the listed text columns.
    std::string keyword_group;
    // Only titles that are neither numeric- nor date-named and that the header holds as text take
    // part. A keyword that finds no such column leaves keyword_group empty, which skips the header
    // search.
    if (!request.keyword.empty()) {
        for (const std::string& title : titles) {
            if (is_numeric_column(title) || is_date_column(title) || !db.column_is_text(header, title)) continue;
            const std::string clause = keyword_like_condition(db, title, request.keyword);
            if (!clause.empty()) keyword_group += (keyword_group.empty() ? "" : " or ") + clause;
        }
    }

    // Every statement is recorded in the result and counted as a search.
    const auto run = [&](const std::string& statement) {
        result.statements.push_back(statement);
        ++result.searches;
        return db.query(statement);
    };

    // The page's order (each column qualified with the header, which the
    // line searches join) and its bounds.
    std::string order;
    // Unquotable order columns are dropped. Each one kept is qualified with the header, so the
    // joined line searches order by the same column.
    for (const auto& [column, descending] : request.order_by) {
        const std::string name = platform::db::quote_identifier(column);
        if (name.empty()) continue;
        order += std::string(order.empty() ? "" : ",") + header_name + "." + name + (descending ? " desc" : "");
    }
    const std::string bounds = sql_page_clause(db.engine(), request.offset, request.limit);
    const std::string page = (order.empty() ? "" : " order by " + order) + bounds;
    // On entry, request.step picks one search (negative means every search); each search that runs
    // overwrites it with its own step.
    const int only_step = request.step;

    // First search: the header table's listed columns.
    RecordSet records;
    const std::string range = sql_bracket_range_condition(db.engine(), request.date_column, request.from, request.to);
    // Step 0 runs unless a later step was asked for. When there is a keyword, it also needs a
    // header column to match against.
    if ((only_step < 0 || only_step == 0) && (request.keyword.empty() || !keyword_group.empty())) {
        std::string where = range.empty() ? std::string("1=1") : range;
        if (!keyword_group.empty()) where += " and (" + keyword_group + ")";
        where += restriction(db, request, role, group, key, header, false);
        records = run(sql_select_rows_first(db.engine(), header_name, where, page));
        request.step = 0;
    }

    // The widened search: the line table's text columns, exact or as a
    // substring; only with a keyword and only when the header found nothing.
    const std::string line_name = platform::db::quote_identifier(line_table);
    const std::string key_name = platform::db::quote_identifier(key);
    // Widening needs a keyword and quotable line and key names. It also needs either an empty
    // header result (when every step may run) or an explicit later step.
    const bool widen = !request.keyword.empty() && (only_step < 0 ? records.row_count() == 0 : only_step > 0) &&
                       !line_name.empty() && !key_name.empty();
    const auto line_clause = [&](bool exact) {
        return widen ? line_table_search_condition(db, line_table, titles, true, request.keyword,
                                                   request.extra_condition.value_or(""),
                                                   request.extra_condition.has_value(), exact, true)
                     : std::string();
    };
    // Both clauses draw on the same columns, so an empty exact clause means no line column
    // qualifies and nothing is widened.
    const std::string exact_clause = line_clause(true);
    const std::string substring_clause = line_clause(false);
    const std::string t = header_name + ".";
    const std::string l = line_name + ".";
    const std::string dated =
        request.date_column.empty()
            ? std::string("1=1")
            : sql_date_range_condition(db.engine(), t + platform::db::quote_identifier(request.date_column),
                                       request.from, request.to);
    // Qualified, because the joined statements see both the header and the line table.
    const std::string restricted = restriction(db, request, role, group, key, header, true);
    const char* const exact_column = "exact_line_match";
    const std::string exact_mark = "[" + std::string(exact_column) + "]";
    // The documents of the range whose lines hold the keyword, each once,
    // with whether a line holds it exactly: the range's documents joined to
    // their lines in one pass, grouped by number, so that the lines are
    // asked once for the whole range rather than once per document (a
    // keyword no line holds cost a count for each of the range's
    // documents). Grouped by the lines' number, which no index of the
    // header gives (SQLite walked the header's number index for that order
    // rather than read the range by its date). The documents come back
    // joined to their numbers, not as the group's rows, so the header's own
    // columns and order stay as the header search gives them. PostgreSQL
    // gets the range's documents as a subquery of their own (its OFFSET 0
    // keeps the planner from merging it): else, when its statistics guess
    // that few lines hold the keyword, it reads every line of the history
    // and reaches each match's document through its number, whatever its
    // date.
    const auto documents_with_lines = [&](const std::string& clause, const std::string& exact,
                                          const std::string& ordered) {
        const std::string matches = platform::db::quote_identifier("line_matches");
        const std::string marked =
            exact.empty() ? std::string() : ",max(case when " + exact + " then 1 else 0 end) as " + exact_mark;
        const std::string range_documents =
            db.engine() == Engine::PostgreSQL
                ? "(select * from " + header_name + " where " + dated + restricted + " OFFSET 0) as " + header_name
                : header_name;
        // The outer select joins the grouped keys back to the header on matched_key and applies
        // the date range and restriction again. It returns the header's columns, plus the
        // exact-match mark when one is asked for.
        return "select " + t + "*" + (exact.empty() ? std::string() : "," + matches + "." + exact_mark) + " from " +
               header_name + " inner join (select " + l + key_name + " as [matched_key]" + marked + " from " +
               range_documents + " inner join " + line_name + " on " + l + key_name + "=" + t + key_name + " where " +
               dated + restricted + " and (" + clause + ") group by " + l + key_name + ") " + matches + " on " +
               matches + ".[matched_key]=" + t + key_name + " where " + dated + restricted + ordered;
    };
    bool exact_only = false;
    if (!widen || exact_clause.empty()) {
        // Nothing to widen to (the same columns serve both matches).
    } else if (db.engine() == Engine::Access) {
        // The Access engine runs up to two separate searches, exact first, then substring only
        // while nothing has been found; a requested step runs only that search. These statements
        // carry no order or page clause.
        for (bool exact : {true, false}) {
            const int step = exact ? 1 : 2;
            if (only_step >= 0 && only_step != step) continue;
            if (only_step < 0 && records.row_count() > 0) break;
            const std::string derived = platform::db::quote_identifier(header + "_table");
            const std::string where = l + key_name + "=" + t + key_name + " and " + dated + " and (" +
                                      (exact ? exact_clause : substring_clause) + ")" + restricted;
            records = run("select distinct(" + derived + "." + key_name + ")," + derived + ".* from (select " + t +
                          "* from " + header_name + "," + line_name + " where " + where + ") as " + derived);
            request.step = step;
        }
    } else if (only_step > 0) {
        // A later page of a result whose search is known.
        records = run(documents_with_lines(only_step == 1 ? exact_clause : substring_clause, {}, page));
        request.step = only_step;
    } else {
        // The lines asked once, for a keyword that matches nothing too: the
        // documents whose lines hold it exactly or as a substring, each
        // marked whether exactly. An exact match wins over a substring one,
        // as two searches one after the other would give it: with a mark
        // the marked documents are the result. A page puts the marked ones
        // first, so that its first row tells whether any document has one.
        std::string ordered = page;
        if (request.limit >= 0)
            ordered = " order by " + exact_mark + " desc" + (order.empty() ? "" : "," + order) + bounds;
        records = run(documents_with_lines("(" + exact_clause + ") or (" + substring_clause + ")",
                                           "(" + exact_clause + ")", ordered));
        // One marked row anywhere in the result makes it an exact result. The fill then skips
        // unmarked rows and the step becomes 1; otherwise it becomes 2.
        for (bool more = records.first(); more && !exact_only; more = records.next())
            exact_only = records.text(exact_column) == "1";
        request.step = exact_only ? 1 : 2;
    }
    // Fill, hidden while it fills.
    std::vector<bool> hidden;
    // Columns that is_column_hidden reports keep an empty cell, so the other cells stay in their
    // columns.
    for (const std::string& title : titles) hidden.push_back(is_column_hidden(db, title));
    std::vector<platform::ui::ListRow> rows;
    rows.reserve(records.row_count());
    // Row numbers continue from the offset: offset 40 numbers the first row 41.
    long long number = request.offset;
    for (records.first(); !records.at_end(); records.next()) {
        if (exact_only && records.text(exact_column) != "1") continue;
        platform::ui::ListRow row;
        row.cells.assign(static_cast<std::size_t>(list.column_count()), std::string());
        if (!row.cells.empty()) row.cells[0] = std::to_string(++number);
        // The row's item is the record's ID read as an integer.
        row.item = platform::text::to_integer(records.text("ID"));
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const std::size_t column = i + 1;
            // Titles beyond the list's column count are dropped.
            if (column >= row.cells.size() || hidden[i]) continue;
            row.cells[column] = records.text(titles[i]);
        }
        rows.push_back(std::move(row));
    }
    records.close();
    // Counts only the rows placed in the list, after any exact-only skipping.
    result.rows = static_cast<int>(rows.size());
    list.replace_rows(std::move(rows));
    list.set_visible(true);
    return result;
}

} // namespace common
