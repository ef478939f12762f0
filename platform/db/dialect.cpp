// Text rules of the engines: identifier rendering, literals, LIKE escaping
// and the server-time statement. Nothing here needs a connection.
#include "platform/db/database.h"

#include <optional>

namespace platform::db {

const char* engine_name(Engine engine) {
    switch (engine) {
    case Engine::Unknown: return "unknown";
    case Engine::SQLite: return "SQLite";
    case Engine::MySQL: return "MySQL";
    case Engine::PostgreSQL: return "PostgreSQL";
    case Engine::SQLServer: return "SQL Server";
    case Engine::Oracle: return "Oracle";
    case Engine::DB2: return "DB2";
    case Engine::Access: return "Access";
    case Engine::Other: return "other";
    }
    return "unknown";
}

namespace {

// The quote character that replaces the brackets, or 0 when the engine
// reads [name] itself.
char identifier_quote(Engine engine) {
    switch (engine) {
    case Engine::MySQL: return '`';
    case Engine::PostgreSQL:
    case Engine::Oracle:
    case Engine::DB2: return '"';
    default: return 0;
    }
}

// The first position from `from` on that holds `a` or `b`, or the text's size.
std::size_t find_either(std::string_view text, std::size_t from, char a, char b) {
    while (from < text.size() && text[from] != a && text[from] != b) ++from;
    return from;
}

} // namespace

std::string render_identifiers(Engine engine, std::string_view statement) {
    const char quote = identifier_quote(engine);
    if (quote == 0) return std::string(statement);
    const bool backslash_escapes = engine == Engine::MySQL;

    // Every statement passes here: the text between a literal's or a name's
    // bounds is copied in runs, not character by character.
    std::string out;
    out.reserve(statement.size() + 16);
    std::size_t i = 0;
    while (i < statement.size()) {
        const std::size_t special = find_either(statement, i, '\'', '[');
        out.append(statement.substr(i, special - i));
        if (special == statement.size()) break;
        i = special;
        if (statement[i] == '\'') {
            // Copy the literal as it stands, up to its closing quote ('' is a
            // quote inside it, and on MySQL so is \').
            std::size_t j = i + 1;
            while (j < statement.size()) {
                j = find_either(statement, j, '\'', backslash_escapes ? '\\' : '\'');
                if (j == statement.size()) {
                    break;
                } else if (statement[j] == '\\') {
                    j = j + 2 < statement.size() ? j + 2 : statement.size();
                } else if (j + 1 < statement.size() && statement[j + 1] == '\'') {
                    j += 2;
                } else {
                    break;
                }
            }
            std::size_t end = j < statement.size() ? j + 1 : j;
            out.append(statement.substr(i, end - i));
            i = end;
        } else {
            std::size_t close = statement.find(']', i + 1);
            if (close == std::string_view::npos) {
                out.append(statement.substr(i));
                break;
            }
            out += quote;
            const std::string_view name = statement.substr(i + 1, close - i - 1);
            if (name.find(quote) == std::string_view::npos) {
                out.append(name);
            } else {
                for (char n : name) {
                    if (n == quote) out += quote;
                    out += n;
                }
            }
            out += quote;
            i = close + 1;
        }
    }
    return out;
}

std::string sql_literal(Engine engine, std::string_view value) {
    const bool backslash_escapes = engine == Engine::MySQL;
    // A NUL ends a text inside some drivers while the statement's length
    // says more follows: one reads past its buffers, another sees an
    // unclosed literal. No column of ours holds one, so it is dropped.
    std::string out;
    out.reserve(value.size() + 2);
    out += '\'';
    std::size_t i = 0;
    while (i < value.size()) {
        std::size_t special = i;
        while (special < value.size() && value[special] != '\'' && value[special] != '\0' &&
               !(backslash_escapes && value[special] == '\\'))
            ++special;
        out.append(value.substr(i, special - i));
        if (special == value.size()) break;
        const char c = value[special];
        if (c != '\0') {
            out += c;
            out += c;
        }
        i = special + 1;
    }
    out += '\'';
    return out;
}

std::string quote_identifier(std::string_view name) {
    if (name.empty()) return {};
    for (const char c : name)
        if (c == ']' || c == '\n' || c == '\r' || c == '\0') return {};
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '[';
    quoted.append(name);
    quoted += ']';
    return quoted;
}

namespace {
// '!' has no meaning of its own in any engine's string literals, so the
// ESCAPE clause is written the same way everywhere.
constexpr char like_escape = '!';
} // namespace

std::string escape_like(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '%' || c == '_' || c == like_escape) out += like_escape;
        out += c;
    }
    return out;
}

std::string like_escape_clause(Engine) { return std::string(" ESCAPE '") + like_escape + "'"; }

namespace {

// Splits at `separator` where it stands outside quotes, brackets and
// parentheses.
std::vector<std::string_view> split_top_level(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    int depth = 0;
    bool in_literal = false, in_name = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_literal) {
            if (c == '\'') in_literal = false; // '' reads as leaving and entering again
        } else if (in_name) {
            if (c == ']') in_name = false;
        } else if (c == '\'') {
            in_literal = true;
        } else if (c == '[') {
            in_name = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == separator && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

std::string bare_name(std::string_view name) {
    name = trimmed(name);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    return std::string(name);
}

struct Assignment {
    std::string qualifier; // bare table name, "" when the column stands alone
    std::string column;    // as written
    std::string value;     // as written
};

std::optional<Assignment> parse_assignment(std::string_view text) {
    const std::vector<std::string_view> sides = split_top_level(text, '=');
    if (sides.size() < 2) return std::nullopt;
    Assignment a;
    // The value may itself hold '=' (a comparison inside parentheses is
    // already kept whole); everything after the first '=' is the value.
    a.value = std::string(trimmed(text.substr(sides[0].size() + 1)));
    const std::vector<std::string_view> names = split_top_level(trimmed(sides[0]), '.');
    if (names.size() > 2) return std::nullopt;
    if (names.size() == 2) a.qualifier = bare_name(names[0]);
    a.column = std::string(trimmed(names.back()));
    return a;
}

} // namespace

std::string multi_table_update(Engine engine, const std::vector<std::string>& tables, std::string_view assignments,
                               std::string_view where_clause) {
    if (tables.empty()) return {};
    const std::string where = trimmed(where_clause).empty() ? std::string() : " where " + std::string(where_clause);
    const bool from_clause = engine == Engine::PostgreSQL || engine == Engine::SQLite;
    if (!from_clause || tables.size() == 1) {
        std::string list;
        for (const std::string& table : tables) list += (list.empty() ? "" : ",") + table;
        return "update " + list + " set " + std::string(assignments) + where;
    }

    std::vector<Assignment> parsed;
    std::string target;
    for (std::string_view part : split_top_level(assignments, ',')) {
        std::optional<Assignment> a = parse_assignment(part);
        if (!a) return {};
        if (!a->qualifier.empty()) {
            if (!target.empty() && target != a->qualifier) return {};
            target = a->qualifier;
        }
        parsed.push_back(std::move(*a));
    }
    std::size_t target_index = 0;
    if (!target.empty()) {
        target_index = tables.size();
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (bare_name(tables[i]) == target) target_index = i;
        if (target_index == tables.size()) return {};
    }

    std::string set;
    for (const Assignment& a : parsed) set += (set.empty() ? "" : ",") + a.column + "=" + a.value;
    std::string from;
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (i != target_index) from += (from.empty() ? "" : ",") + tables[i];
    return "update " + tables[target_index] + " set " + set + " from " + from + where;
}

std::string server_time_statement(Engine engine) {
    switch (engine) {
    case Engine::SQLite: return "select datetime('now','localtime')";
    case Engine::PostgreSQL: return "select to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')";
    case Engine::SQLServer: return "select convert(varchar(19), getdate(), 120)";
    case Engine::Oracle: return "select to_char(sysdate, 'YYYY-MM-DD HH24:MI:SS') from dual";
    case Engine::DB2: return "select varchar_format(current timestamp, 'YYYY-MM-DD HH24:MI:SS') from sysibm.sysdummy1";
    case Engine::Access: return "select format(now(), 'yyyy-mm-dd hh:nn:ss')";
    default: return "select now()";
    }
}

} // namespace platform::db
