#include "common/schema.h"

#include "common/older_member_sales.h"
#include "platform/db/transaction.h"
#include "platform/files/sha256.h"
#include "platform/maker/maintenance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace common {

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

// A till sale made for a member before the member was stored with the
// sale: the pay handed that member's gifts out at the till (前台发放) on
// it, under the sale's checkout number. Gifts naming two members tell no
// member; nothing stored tells the member of a sale without such gifts.
bool fill_sale_members(platform::db::Database& database, ColumnFill& fill) {
    const std::string gifts = "FROM [会员赠品] g WHERE g.[客户结帐单编号]=[客户结帐].[客户结帐单编号] AND "
                              "g.[领取方式]=" +
                              database.literal("前台发放") + " AND g.[会员编号]<>''";
    const std::string members = "(SELECT COUNT(DISTINCT g.[会员编号]) " + gifts + ")";
    if (!database.execute("UPDATE [客户结帐] SET [会员编号]=(SELECT MIN(g.[会员编号]) " + gifts +
                          ") WHERE [会员编号]='' AND " + members + "=1"))
        return false;
    fill.filled = database.affected_rows();
    const std::pair<const char*, const char*> reasons[] = {
        {">1", "the gifts handed out at the till on them name more than one member"},
        {"=0", "nothing stored with them names a member (a walk-in sale, or a member's sale without gifts "
               "handed out at the till)"},
    };
    for (const auto& [count, why] : reasons) {
        platform::db::RecordSet rows =
            database.query("SELECT COUNT(*) FROM [客户结帐] WHERE [会员编号]='' AND " + members + count);
        if (!rows.first()) return false;
        if (const long long left = static_cast<long long>(rows.number(1)); left > 0) fill.left.emplace_back(left, why);
    }
    return true;
}

// The columns (or, with no column, the tables) added since a shop could be
// installed whose content the stored rows tell, with the fill of every row
// still lacking it; each runs on every upgrade run until the upgrade is done.
struct AddedColumnFill {
    const char* table;
    const char* column;
    bool (*fill)(platform::db::Database&, ColumnFill&);
};
// The member sales stored before sales kept their member records get one
// (common/older_member_sales.h).
bool fill_member_records(platform::db::Database& database, ColumnFill& fill) {
    fill.column = "会员记录 (the member sales stored before the records)";
    return record_older_member_sales(database, fill.filled, fill.left);
}

constexpr AddedColumnFill added_column_fills[] = {
    {"客户结帐", "会员编号", fill_sale_members},
    // After the sales' members: a sale whose member the gifts told has one.
    {"会员记录", "", fill_member_records},
};

std::string create_table_statement(Engine engine, const TableDef& t) {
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
    return platform::db::render_identifiers(engine, create);
}

struct IndexStatement {
    std::string name;      // as the engine keeps it
    std::string shown;     // "table (a, b)"
    std::string statement; // CREATE [UNIQUE] INDEX
};

// The CREATE INDEX statements of one table. Index names are numbered
// rather than spelled from the columns (PostgreSQL cuts names at 63 bytes
// and Chinese names are long), so a new index is added after a table's
// others and keeps the names of those before it. `if_missing` leaves an
// index the table has alone (every engine here knows IF NOT EXISTS).
std::vector<IndexStatement> index_statements(Engine engine, const TableDef& t, bool if_missing) {
    std::vector<IndexStatement> statements;
    int number = 0;
    for (const auto& ix : t.indexes) {
        std::string cols, shown;
        for (const auto& c : ix.columns) {
            cols += (cols.empty() ? "[" : ", [") + c + "]";
            shown += (shown.empty() ? "" : ", ") + c;
        }
        std::string name = (ix.unique ? "ux_" : "ix_") + t.name + "_" + std::to_string(++number);
        std::string stmt = std::string(ix.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                           (if_missing ? "IF NOT EXISTS [" : "[") + name + "] ON [" + t.name + "] (" + cols + ")";
        statements.push_back({name, t.name + " (" + shown + ")", platform::db::render_identifiers(engine, stmt)});
    }
    return statements;
}

// The names of the indexes a table has; nullopt when they cannot be read.
std::optional<std::set<std::string>> index_names(platform::db::Database& database, const std::string& table) {
    std::string statement;
    switch (database.engine()) {
    case Engine::SQLite:
        statement = "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=" + database.literal(table);
        break;
    case Engine::MySQL:
        statement = "SELECT index_name FROM information_schema.statistics WHERE table_schema=database() AND "
                    "table_name=" +
                    database.literal(table);
        break;
    default:
        statement = "SELECT indexname FROM pg_indexes WHERE schemaname=current_schema() AND tablename=" +
                    database.literal(table);
    }
    platform::db::RecordSet rows = database.query(statement);
    if (!rows.is_open()) return std::nullopt;
    std::set<std::string> names;
    for (rows.first(); !rows.at_end(); rows.next()) names.insert(rows.text(1));
    return names;
}

// The lines of a description (schema_description's form) as single facts:
// "table T", "column T.c", "index T (a,b)", "unique T (a,b)".
std::set<std::string> description_facts(const std::string& description) {
    std::set<std::string> facts;
    std::istringstream lines(description);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string table, field;
        if (!std::getline(fields, table, '\t') || table.empty()) continue;
        facts.insert("table " + table);
        while (std::getline(fields, field, '\t')) {
            const std::size_t colon = field.find(':');
            const std::string kind = colon == std::string::npos ? std::string() : field.substr(0, colon);
            if (kind == "index" || kind == "unique")
                facts.insert(kind + " " + table + " (" + field.substr(colon + 1) + ")");
            else facts.insert("column " + table + "." + field);
        }
    }
    return facts;
}

std::optional<std::string> stored_text(platform::db::Database& database, const std::string& statement,
                                       std::string& error) {
    platform::db::RecordSet rows = database.query(statement);
    if (!rows.is_open()) {
        error = database.last_error();
        return std::nullopt;
    }
    return rows.first() ? rows.text(1) : std::string();
}

// Sets a settings row: updated when it is there, else inserted.
bool store_item(platform::db::Database& database, const std::string& table, const std::string& value_column,
                const std::string& item, const std::string& value) {
    const std::string key = database.literal(item);
    const std::string literal = database.literal(value);
    if (!database.execute("UPDATE " + table + " SET [" + value_column + "]=" + literal + " WHERE [项目]=" + key))
        return false;
    return database.affected_rows() > 0 || database.execute("INSERT INTO " + table + " ([项目],[" + value_column +
                                                            "]) VALUES (" + key + "," + literal + ")");
}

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

std::string schema_version() {
    std::string description;
    for (const TableDef& table : schema_tables()) {
        description += table.name + "(";
        for (const ColumnDef& c : table.columns)
            description += c.name + " " + std::to_string(static_cast<int>(c.type)) + " " + std::to_string(c.length) +
                           " " + std::to_string(c.precision) + " " + std::to_string(c.scale) + ",";
        for (const IndexDef& index : table.indexes) {
            description += index.unique ? "unique" : "index";
            for (const std::string& column : index.columns) description += " " + column;
            description += ",";
        }
        description += ")";
    }
    // The rows an upgrade fills belong to the version too: a database
    // upgraded before a fill was added is older, and the next upgrade fills.
    for (const AddedColumnFill& added : added_column_fills)
        description += std::string("fill ") + added.table + "." + added.column + ",";
    static const char* const hex = "0123456789abcdef";
    std::string version;
    const platform::files::Digest digest = platform::files::sha256(description);
    for (std::size_t i = 0; i < 6; ++i) {
        version += hex[digest[i] >> 4];
        version += hex[digest[i] & 15];
    }
    return version;
}

std::vector<std::string> render_schema(Engine engine) {
    if (engine != Engine::SQLite && engine != Engine::MySQL && engine != Engine::PostgreSQL) return {};
    std::vector<std::string> statements;
    for (const auto& t : schema_tables()) {
        statements.push_back(create_table_statement(engine, t));
        for (IndexStatement& index : index_statements(engine, t, false))
            statements.push_back(std::move(index.statement));
    }
    return statements;
}

SchemaResult create_schema(platform::db::Database& database) {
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
        SchemaResult failed{false, statement + ": " + database.last_error()};
        for (auto table = made.rbegin(); table != made.rend(); ++table) database.execute("DROP TABLE " + *table);
        return failed;
    }
    return {};
}

std::string schema_description() {
    std::string description;
    for (const TableDef& table : schema_tables()) {
        description += table.name;
        for (const ColumnDef& c : table.columns) description += "\t" + c.name;
        for (const IndexDef& index : table.indexes) {
            description += index.unique ? "\tunique:" : "\tindex:";
            for (std::size_t i = 0; i < index.columns.size(); ++i) description += (i ? "," : "") + index.columns[i];
        }
        description += "\n";
    }
    return description;
}

namespace {

// Tables of another version than this program's, by their description: a
// table, column or index this program does not know means a later program
// wrote it; none described means an earlier one.
SchemaAge age_of_other_version(const std::optional<std::string>& description) {
    if (!description || description->empty()) return SchemaAge::older;
    const std::set<std::string> ours = description_facts(schema_description());
    for (const std::string& fact : description_facts(*description))
        if (!ours.count(fact)) return SchemaAge::newer;
    return SchemaAge::older;
}

std::string newer_backup_refusal(const std::string& version) {
    return "备份文件的数据库版本（" + (version.empty() ? std::string("无") : version) +
           "）比本程序新，请用较新的程序恢复，未作任何恢复！";
}

} // namespace

SchemaStanding schema_standing(platform::db::Database& database) {
    SchemaStanding standing;
    const std::optional<std::string> version = stored_text(database,
                                                           "SELECT [项目值] FROM system_info WHERE [项目]=" +
                                                               database.literal(platform::maker::schema_version_item),
                                                           standing.error);
    if (!version) return standing;
    standing.version = *version;
    if (*version == schema_version()) {
        standing.age = SchemaAge::current;
        return standing;
    }
    std::string error;
    const std::optional<std::string> stored = stored_text(
        database, "SELECT [内容] FROM system_info_text WHERE [项目]=" + database.literal(schema_description_item),
        error);
    standing.age = age_of_other_version(stored);
    return standing;
}

SchemaResult stamp_schema_version(platform::db::Database& database) {
    // The version last: once it is stored the database counts as current.
    if (!store_item(database, "system_info_text", "内容", schema_description_item, schema_description()))
        return {false, "cannot store the description of the tables: " + database.last_error()};
    if (!store_item(database, "system_info", "项目值", platform::maker::schema_version_item, schema_version()))
        return {false, "cannot store the schema version: " + database.last_error()};
    return {};
}

SchemaResult upgrade_schema(platform::db::Database& database, UpgradeReport* report) {
    if (!database.is_open()) return {false, "the database is not open"};
    const Engine engine = database.engine();
    if (render_schema(engine).empty())
        return {false, std::string("no schema for the database engine ") + platform::db::engine_name(engine)};
    const SchemaStanding standing = schema_standing(database);
    if (standing.age == SchemaAge::unreadable) return {false, "cannot read the schema version: " + standing.error};
    if (standing.age == SchemaAge::newer)
        return {false, "the database's tables were made by a later version of the programs (its schema version " +
                           standing.version + "); this retail-install is older than the database: use the later one"};
    UpgradeReport done;
    // SQLite and PostgreSQL take the whole upgrade in one transaction;
    // MariaDB commits each ALTER by itself, and a rerun does what is left.
    std::optional<platform::db::Transaction> transaction;
    if (engine != Engine::MySQL) {
        transaction.emplace(database);
        if (!transaction->active()) return {false, "cannot begin a transaction: " + database.last_error()};
    }
    for (const TableDef& table : schema_tables()) {
        // A table added since is made with all its columns, then its indexes.
        if (!database.table_exists(table.name)) {
            const std::string create = create_table_statement(engine, table);
            if (!database.execute(create)) return {false, create + ": " + database.last_error()};
            done.tables_added.push_back(table.name);
        } else {
            const std::vector<std::string> have = database.column_names(table.name);
            if (have.empty()) return {false, "cannot read the columns of " + table.name + ": " + database.last_error()};
            for (const ColumnDef& column : table.columns) {
                if (std::find(have.begin(), have.end(), column.name) != have.end()) continue;
                const std::string statement = "ALTER TABLE [" + table.name + "] ADD COLUMN [" + column.name + "] " +
                                              added_column_type(engine, column);
                if (!database.execute(statement)) return {false, statement + ": " + database.last_error()};
                done.columns_added.push_back(table.name + "." + column.name);
            }
        }
        // Indexes added since: the reads they serve stay flat as the shop grows.
        const std::optional<std::set<std::string>> indexes = index_names(database, table.name);
        if (!indexes) return {false, "cannot read the indexes of " + table.name + ": " + database.last_error()};
        for (const IndexStatement& index : index_statements(engine, table, true)) {
            if (indexes->count(index.name)) continue;
            if (!database.execute(index.statement)) return {false, index.statement + ": " + database.last_error()};
            done.indexes_added.push_back(index.shown);
        }
    }
    // Until the version is stored the upgrade is not finished: every row
    // still lacking what a column added since is to hold is filled, whether
    // this run or an earlier one that stopped added the column.
    if (standing.age == SchemaAge::older) {
        for (const AddedColumnFill& added : added_column_fills) {
            if (!database.table_exists(added.table)) continue;
            ColumnFill fill;
            fill.column = std::string(added.table) + (*added.column ? std::string(".") + added.column : "");
            if (!added.fill(database, fill))
                return {false, "cannot fill " + fill.column + ": " + database.last_error()};
            done.fills.push_back(std::move(fill));
        }
    }
    if (SchemaResult stamped = stamp_schema_version(database); !stamped) return stamped;
    if (transaction && !transaction->commit()) return {false, "cannot commit the upgrade: " + database.last_error()};
    if (report) *report = std::move(done);
    return {};
}

platform::maker::MaintenanceOutcome bring_restored_tables_up(platform::db::Database& database) {
    const SchemaStanding standing = schema_standing(database);
    const std::string version = standing.version.empty() ? std::string("无") : standing.version;
    switch (standing.age) {
    case SchemaAge::current: return {true, {}};
    case SchemaAge::newer: return {false, newer_backup_refusal(standing.version)};
    case SchemaAge::unreadable:
        return {false, std::string(platform::maker::restore_undone_text) + "\n" + standing.error};
    case SchemaAge::older: break;
    }
    if (const SchemaResult upgraded = upgrade_schema(database); !upgraded)
        return {false, std::string(platform::maker::restore_undone_text) +
                           "\n备份文件的数据库未能升级到本程序的版本：" + upgraded.error};
    return {true, "备份文件的数据库版本（" + version + "）比本程序旧，恢复后已升级到本程序的版本（" + schema_version() +
                      "）。"};
}

std::string restored_backup_refusal(const platform::maker::BackupTables& backup) {
    if (backup.version == schema_version()) return {};
    return age_of_other_version(backup.description) == SchemaAge::newer ? newer_backup_refusal(backup.version)
                                                                        : std::string();
}

SchemaResult upgrade_schema(platform::db::Database& database, std::vector<std::string>* added) {
    UpgradeReport report;
    SchemaResult result = upgrade_schema(database, &report);
    if (result && added) *added = report.columns_added;
    return result;
}

} // namespace common
