#include "db/schema.h"

#include "db/installation_data.h"
#include "platform/db/transaction.h"
#include "platform/maker/maintenance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

namespace db {

extern const char* const schema_source_text; // schema_text.cpp, generated from schema.txt

using platform::db::Engine;

const ColumnDef* TableDef::column(const std::string& wanted) const {
    for (const auto& c : columns)
        if (c.name == wanted) return &c;
    return nullptr;
}

namespace {

[[noreturn]] void malformed(int line_number, const std::string& line, const char* why) {
    std::fprintf(stderr, "db/schema.txt line %d: %s: %s\n", line_number, why, line.c_str());
    std::abort();
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// "[a] [b] rest" -> names a, b and the rest after the last bracket.
std::vector<std::string> bracketed_names(const std::string& text, std::string& rest, int n, const std::string& line) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size() || text[pos] != '[') break;
        auto close = text.find(']', pos);
        if (close == std::string::npos) malformed(n, line, "unclosed [");
        names.push_back(text.substr(pos + 1, close - pos - 1));
        if (names.back().empty()) malformed(n, line, "empty name");
        pos = close + 1;
    }
    rest = trim(text.substr(pos));
    return names;
}

bool parse_int(const std::string& text, int& out) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::atoi(text.c_str());
    return out > 0;
}

ColumnDef parse_column(const std::string& name, const std::string& type, int n, const std::string& line) {
    ColumnDef c;
    c.name = name;
    auto open = type.find('(');
    std::string base = type.substr(0, open);
    std::string args = open == std::string::npos ? "" : type.substr(open + 1);
    if (open != std::string::npos) {
        if (args.empty() || args.back() != ')') malformed(n, line, "bad type arguments");
        args.pop_back();
    }
    if (base == "VARCHAR") {
        c.type = ColumnType::Varchar;
        if (!parse_int(args, c.length)) malformed(n, line, "VARCHAR needs a length");
    } else if (base == "DECIMAL") {
        c.type = ColumnType::Decimal;
        auto comma = args.find(',');
        if (comma == std::string::npos || !parse_int(args.substr(0, comma), c.precision) ||
            !parse_int(args.substr(comma + 1), c.scale) || c.scale > c.precision)
            malformed(n, line, "DECIMAL needs precision and scale");
    } else if (!args.empty() || open != std::string::npos) {
        malformed(n, line, "type takes no arguments");
    } else if (base == "INTEGER") {
        c.type = ColumnType::Integer;
    } else if (base == "DATE") {
        c.type = ColumnType::Date;
    } else if (base == "DATETIME") {
        c.type = ColumnType::DateTime;
    } else if (base == "TIME") {
        c.type = ColumnType::Time;
    } else if (base == "TEXT") {
        c.type = ColumnType::Text;
    } else {
        malformed(n, line, "unknown type");
    }
    return c;
}

std::vector<TableDef> parse_schema(const std::string& source) {
    std::vector<TableDef> tables;
    std::map<std::string, std::vector<ColumnDef>> groups;
    std::vector<ColumnDef>* columns = nullptr; // of the table or group being read
    TableDef* table = nullptr;
    std::istringstream in(source);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("table ", 0) == 0 || line.rfind("group ", 0) == 0) {
            std::string name = trim(line.substr(6));
            if (name.empty()) malformed(n, line, "missing name");
            if (line[0] == 't') {
                for (const auto& t : tables)
                    if (t.name == name) malformed(n, line, "table declared twice");
                tables.push_back(TableDef{name, {}, {}});
                table = &tables.back();
                columns = &table->columns;
            } else {
                if (groups.count(name)) malformed(n, line, "group declared twice");
                table = nullptr;
                columns = &groups[name];
            }
            continue;
        }
        if (!columns) malformed(n, line, "outside a table");
        if (line.rfind("use ", 0) == 0) {
            auto g = groups.find(trim(line.substr(4)));
            if (g == groups.end()) malformed(n, line, "unknown group");
            columns->insert(columns->end(), g->second.begin(), g->second.end());
            continue;
        }
        if (line.rfind("unique ", 0) == 0 || line.rfind("index ", 0) == 0) {
            if (!table) malformed(n, line, "index inside a group");
            bool unique = line[0] == 'u';
            std::string rest;
            auto names = bracketed_names(line.substr(unique ? 7 : 6), rest, n, line);
            if (names.empty() || !rest.empty()) malformed(n, line, "index needs [columns] only");
            table->indexes.push_back(IndexDef{names, unique});
            continue;
        }
        std::string rest;
        auto names = bracketed_names(line, rest, n, line);
        if (names.size() != 1) malformed(n, line, "a column line names one [column]");
        std::string type = rest, flag;
        if (auto space = rest.find(' '); space != std::string::npos) {
            type = rest.substr(0, space);
            flag = trim(rest.substr(space + 1));
        }
        ColumnDef c = parse_column(names[0], type, n, line);
        for (const auto& existing : *columns)
            if (existing.name == c.name) malformed(n, line, "column declared twice");
        if (c.name == "ID") malformed(n, line, "[ID] is added to every table by itself");
        columns->push_back(c);
        if (!flag.empty()) {
            if (!table) malformed(n, line, "index inside a group");
            if (flag != "unique" && flag != "index") malformed(n, line, "unknown column flag");
            table->indexes.push_back(IndexDef{{c.name}, flag == "unique"});
        }
    }
    for (const auto& t : tables)
        for (const auto& ix : t.indexes)
            for (const auto& col : ix.columns)
                if (col != "ID" && !t.column(col)) malformed(0, t.name + "." + col, "index on an unknown column");
    return tables;
}

std::string type_text(Engine engine, const ColumnDef& c) {
    switch (c.type) {
    case ColumnType::Varchar: return "VARCHAR(" + std::to_string(c.length) + ")";
    case ColumnType::Decimal: return "DECIMAL(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
    case ColumnType::Integer: return engine == Engine::MySQL ? "INT" : "INTEGER";
    case ColumnType::Date: return "DATE";
    case ColumnType::DateTime: return engine == Engine::PostgreSQL ? "TIMESTAMP" : "DATETIME";
    case ColumnType::Time: return "TIME";
    case ColumnType::Text: return "TEXT";
    }
    return "TEXT";
}

std::string id_column(Engine engine) {
    switch (engine) {
    case Engine::SQLite: return "[ID] INTEGER PRIMARY KEY AUTOINCREMENT";
    case Engine::MySQL: return "[ID] INT NOT NULL AUTO_INCREMENT PRIMARY KEY";
    default: return "[ID] INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    }
}

// A column added to an existing table, typed as the table's own columns: an
// absent text reads '' and never NULL.
std::string added_column_type(Engine engine, const ColumnDef& c) {
    return type_text(engine, c) + (c.is_text() ? " NOT NULL DEFAULT ''" : "");
}

// What a column added to a table that already holds rows is to hold for
// them, where the stored rows tell it.
bool fill_added_column(platform::db::Database& database, const std::string& table, const std::string& column) {
    if (table == "客户结帐" && column == "会员编号") {
        // A till sale made for a member before the member was stored with
        // the sale: the pay handed that member's gifts out at the till
        // (前台发放) on it, under the sale's checkout number.
        const std::string statement =
            "UPDATE [客户结帐] SET [会员编号]=(SELECT MIN(g.[会员编号]) FROM [会员赠品] g WHERE "
            "g.[客户结帐单编号]=[客户结帐].[客户结帐单编号] AND g.[领取方式]=" +
            database.literal("前台发放") + ") WHERE [会员编号]='' AND EXISTS (SELECT 1 FROM [会员赠品] g WHERE " +
            "g.[客户结帐单编号]=[客户结帐].[客户结帐单编号] AND g.[领取方式]=" + database.literal("前台发放") +
            " AND g.[会员编号]<>'')";
        return database.execute(statement);
    }
    return true;
}

// The CREATE INDEX statements of one table. Index names are numbered
// rather than spelled from the columns (PostgreSQL cuts names at 63 bytes
// and Chinese names are long), so a new index is added after a table's
// others and keeps the names of those before it. `if_missing` leaves an
// index the table has alone (every engine here knows IF NOT EXISTS).
std::vector<std::string> index_statements(Engine engine, const TableDef& t, bool if_missing) {
    std::vector<std::string> statements;
    int number = 0;
    for (const auto& ix : t.indexes) {
        std::string cols;
        for (const auto& c : ix.columns) cols += (cols.empty() ? "[" : ", [") + c + "]";
        std::string name = (ix.unique ? "ux_" : "ix_") + t.name + "_" + std::to_string(++number);
        std::string stmt = std::string(ix.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                           (if_missing ? "IF NOT EXISTS [" : "[") + name + "] ON [" + t.name + "] (" + cols + ")";
        statements.push_back(platform::db::render_identifiers(engine, stmt));
    }
    return statements;
}

// The CREATE TABLE statement of one table, followed by its indexes.
std::vector<std::string> table_statements(Engine engine, const TableDef& t) {
    std::string create = "CREATE TABLE [" + t.name + "] (" + id_column(engine);
    for (const auto& c : t.columns) {
        create += ", [" + c.name + "] " + type_text(engine, c);
        // Texts are compared with <> and inserted without some columns,
        // so an absent text must read as '' and never as NULL.
        if (c.is_text()) create += " NOT NULL DEFAULT ''";
    }
    create += ")";
    // utf8mb4_bin compares texts byte for byte, as SQLite does.
    if (engine == Engine::MySQL) create += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin";
    std::vector<std::string> statements{platform::db::render_identifiers(engine, create)};
    for (std::string& statement : index_statements(engine, t, false)) statements.push_back(std::move(statement));
    return statements;
}

// Tables this version adds that a shop installed before it lacks: the
// upgrade makes them (empty) with their indexes.
bool added_table(const std::string& name) { return name == "会员记录" || name == "会员记录明细"; }

} // namespace

const std::vector<TableDef>& schema_tables() {
    static const std::vector<TableDef> tables = parse_schema(schema_source_text);
    return tables;
}

const TableDef* schema_table(const std::string& name) {
    for (const auto& t : schema_tables())
        if (t.name == name) return &t;
    return nullptr;
}

std::vector<std::string> render_schema(Engine engine) {
    if (engine != Engine::SQLite && engine != Engine::MySQL && engine != Engine::PostgreSQL) return {};
    std::vector<std::string> statements;
    for (const auto& t : schema_tables())
        for (std::string& statement : table_statements(engine, t)) statements.push_back(std::move(statement));
    return statements;
}

Result create_schema(platform::db::Database& database) {
    if (!database.is_open()) return {false, "the database is not open"};
    const auto statements = render_schema(database.engine());
    if (statements.empty())
        return {false,
                std::string("no schema for the database engine ") + platform::db::engine_name(database.engine())};
    // SQLite and PostgreSQL take their DDL inside a transaction: one commit
    // instead of one disk sync per statement, and a failure leaves no table
    // behind. MariaDB commits every CREATE by itself: there the tables made
    // before a failure are dropped again.
    if (database.engine() != Engine::MySQL) {
        platform::db::Transaction transaction(database);
        if (!transaction.active()) return {false, "cannot begin a transaction: " + database.last_error()};
        for (const auto& statement : statements)
            if (!database.execute(statement)) return {false, statement + ": " + database.last_error()};
        if (!transaction.commit()) return {false, "cannot commit the new tables: " + database.last_error()};
        return {};
    }
    const std::string create_table = "CREATE TABLE ";
    std::vector<std::string> made; // the quoted names of the tables made so far
    for (const auto& statement : statements) {
        if (database.execute(statement)) {
            if (statement.rfind(create_table, 0) == 0) {
                const std::string rest = statement.substr(create_table.size());
                made.push_back(rest.substr(0, rest.find(" (")));
            }
            continue;
        }
        Result failed{false, statement + ": " + database.last_error()};
        for (auto table = made.rbegin(); table != made.rend(); ++table) database.execute("DROP TABLE " + *table);
        return failed;
    }
    return {};
}

Result upgrade_schema(platform::db::Database& database, std::vector<std::string>* added) {
    if (!database.is_open()) return {false, "the database is not open"};
    const Engine engine = database.engine();
    if (render_schema(engine).empty())
        return {false, std::string("no schema for the database engine ") + platform::db::engine_name(engine)};
    // SQLite and PostgreSQL take the whole upgrade in one transaction;
    // MariaDB commits each ALTER by itself, and a rerun adds what is left.
    std::optional<platform::db::Transaction> transaction;
    if (engine != Engine::MySQL) {
        transaction.emplace(database);
        if (!transaction->active()) return {false, "cannot begin a transaction: " + database.last_error()};
    }
    for (const TableDef& table : schema_tables()) {
        // A table this version adds counts as there only with its columns:
        // a catalogue may also list a table of that name in another
        // database of the server.
        const bool there = database.table_exists(table.name) &&
                           !(added_table(table.name) && database.column_names(table.name).empty());
        if (!there) {
            if (!added_table(table.name)) continue;
            for (const std::string& statement : table_statements(engine, table))
                if (!database.execute(statement)) return {false, statement + ": " + database.last_error()};
            if (added) added->push_back(table.name);
            continue;
        }
        const std::vector<std::string> have = database.column_names(table.name);
        if (have.empty()) return {false, "cannot read the columns of " + table.name + ": " + database.last_error()};
        for (const ColumnDef& column : table.columns) {
            if (std::find(have.begin(), have.end(), column.name) != have.end()) continue;
            const std::string statement = "ALTER TABLE [" + table.name + "] ADD COLUMN [" + column.name + "] " +
                                          added_column_type(engine, column);
            if (!database.execute(statement)) return {false, statement + ": " + database.last_error()};
            if (!fill_added_column(database, table.name, column.name))
                return {false, "cannot fill " + table.name + "." + column.name + ": " + database.last_error()};
            if (added) added->push_back(table.name + "." + column.name);
        }
        // Indexes added since: the reads they serve stay flat as the shop grows.
        for (const std::string& statement : index_statements(engine, table, true))
            if (!database.execute(statement)) return {false, statement + ": " + database.last_error()};
    }
    const std::string version = schema_version();
    const std::string item = database.literal(platform::maker::schema_version_item);
    if (!database.execute("UPDATE system_info SET [项目值]=" + database.literal(version) + " WHERE [项目]=" + item))
        return {false, "cannot store the schema version: " + database.last_error()};
    if (transaction && !transaction->commit()) return {false, "cannot commit the upgrade: " + database.last_error()};
    return {};
}

} // namespace db
