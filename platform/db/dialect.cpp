// Text rules of the engines: identifier rendering, literals, LIKE escaping
// and the server-time statement. Nothing here needs a connection.
#include "platform/db/database.h"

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

} // namespace

std::string render_identifiers(Engine engine, std::string_view statement) {
    const char quote = identifier_quote(engine);
    if (quote == 0) return std::string(statement);
    const bool backslash_escapes = engine == Engine::MySQL;

    std::string out;
    out.reserve(statement.size());
    std::size_t i = 0;
    while (i < statement.size()) {
        char c = statement[i];
        if (c == '\'') {
            // Copy the literal as it stands, up to its closing quote ('' is a
            // quote inside it, and on MySQL so is \').
            std::size_t j = i + 1;
            while (j < statement.size()) {
                if (backslash_escapes && statement[j] == '\\' && j + 1 < statement.size()) {
                    j += 2;
                } else if (statement[j] == '\'') {
                    if (j + 1 < statement.size() && statement[j + 1] == '\'') j += 2;
                    else break;
                } else {
                    ++j;
                }
            }
            std::size_t end = j < statement.size() ? j + 1 : j;
            out.append(statement.substr(i, end - i));
            i = end;
        } else if (c == '[') {
            std::size_t close = statement.find(']', i + 1);
            if (close == std::string_view::npos) {
                out.append(statement.substr(i));
                break;
            }
            out += quote;
            for (char n : statement.substr(i + 1, close - i - 1)) {
                if (n == quote) out += quote;
                out += n;
            }
            out += quote;
            i = close + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string sql_literal(Engine engine, std::string_view value) {
    const bool backslash_escapes = engine == Engine::MySQL;
    std::string out;
    out.reserve(value.size() + 2);
    out += '\'';
    for (char c : value) {
        if (c == '\'' || (backslash_escapes && c == '\\')) out += c;
        out += c;
    }
    out += '\'';
    return out;
}

std::string quote_identifier(std::string_view name) {
    if (name.empty() || name.find_first_of(std::string_view("]\n\r\0", 4)) != std::string_view::npos) return {};
    return "[" + std::string(name) + "]";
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
