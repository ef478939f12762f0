// The database component over unixODBC. Every value is read as text, so
// what a record set holds is what the driver shows; numbers are read from
// it with the system's text-to-number rule.
#include "platform/db/database.h"
#include "platform/db/held_file_wait.h"
#include "platform/db/link_faults.h"
#include "platform/text/text.h"
#include "platform/ui/core/message_hold.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace platform::db {

namespace {

// psqlODBC's connection option for "on an error, roll back nothing of the
// driver's own" (no savepoint around each statement).
constexpr const char* postgresql_whole_rollback = "Protocol=7.4-0;";

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The catalogue's caches are keyed by lower-case names and searched with a
// name as written: lower-cased into `scratch` only when it has a capital.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using ColumnShapes = std::unordered_map<std::string, ColumnShape, NameHash, std::equal_to<>>;

std::string_view lower_key(std::string_view name, std::string& scratch) {
    for (const char c : name)
        if (c >= 'A' && c <= 'Z') {
            scratch = lower_ascii(name);
            return scratch;
        }
    return name;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

SQLCHAR* sql_text(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

// Whether one diagnostic record says that the link to the server is gone,
// so that nothing more can be done on this connection until it is made
// again. SQLSTATE class 08 is the ODBC standard's "connection exception"
// on every driver. MariaDB Connector/ODBC reports the client library's
// errors with the client's numbers (2006 "server has gone away", 2013 and
// 2055 "lost connection", 1053 "server shutdown in progress", 1927
// "connection was killed", 4031 "disconnected for inactivity"). psqlODBC
// passes on the server's 57P01-57P03 (administrator or crash shutdown,
// cannot connect now) and adds "The connection has been lost"; it says
// "no connection to the server" or "server closed the connection
// unexpectedly" when the socket is gone without a word from the server.
bool says_link_lost(std::string_view state, SQLINTEGER native, std::string_view message) {
    if (state.substr(0, 2) == "08") return true;
    if (state == "57P01" || state == "57P02" || state == "57P03") return true;
    switch (native) {
    case 1053:
    case 1927:
    case 2006:
    case 2013:
    case 2055:
    case 4031: return true;
    default: break;
    }
    std::string m = lower_ascii(message);
    return contains(m, "no connection to the server") || contains(m, "server closed the connection") ||
           contains(m, "could not send data to server") || contains(m, "could not receive data from server") ||
           contains(m, "the connection has been lost");
}

} // namespace

bool is_deadlock_victim(std::string_view diagnostic) {
    for (std::size_t at = 0; at < diagnostic.size();) {
        const std::size_t end = std::min(diagnostic.find('\n', at), diagnostic.size());
        const std::string_view line = diagnostic.substr(at, end - at);
        if (line.substr(0, 5) == "40001" || line.substr(0, 5) == "40P01" || contains(lower_ascii(line), "deadlock"))
            return true;
        at = end + 1;
    }
    return false;
}

bool is_database_busy(std::string_view diagnostic) {
    const std::string text = lower_ascii(diagnostic);
    return contains(text, "database is locked") || contains(text, "database is busy") ||
           contains(text, "database table is locked");
}

namespace {

// Where a connection text's Timeout field stands: the position of its '='
// and the end of its value; nullopt when the text names none.
struct TextField {
    std::size_t equals = 0, end = 0;
};
std::optional<TextField> timeout_field(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(';', at), text.size());
        const std::size_t equals = text.find('=', at);
        if (equals > at && equals < end) {
            const std::size_t key = text.find_first_not_of(' ', at);
            const std::size_t key_end = text.find_last_not_of(' ', equals - 1) + 1;
            if (key < key_end && lower_ascii(std::string_view(text).substr(key, key_end - key)) == "timeout")
                return TextField{equals, end};
        }
        at = end + 1;
    }
    return std::nullopt;
}

// The wait set by a SQLite connection text: its Timeout (milliseconds), or
// sqlite_busy_timeout_ms when it names none; 0 when its Timeout is no
// number above 0 (the driver's own affair then, not waited here).
long sqlite_wait_of(const std::string& text) {
    const std::optional<TextField> field = timeout_field(text);
    if (!field) return sqlite_busy_timeout_ms;
    const std::size_t first = text.find_first_not_of(' ', field->equals + 1);
    std::size_t last = first;
    while (last < field->end && text[last] >= '0' && text[last] <= '9') ++last;
    if (first >= field->end || last == first || last - first > 9 || text.find_first_not_of(' ', last) < field->end)
        return 0;
    return std::stol(text.substr(first, last - first));
}

// The text the SQLite driver is given: its Timeout is one short try
// (sqlite_driver_try_ms); a text whose Timeout is no number above 0 is
// left as it is.
std::string sqlite_driver_text(const std::string& text) {
    // What the driver is told to wait at each try; the wait set is waited by
    // the component, which tries again until it is spent. The driver's own
    // waiting differs by statement (a write waits its Timeout twice, a read
    // once) and cannot be shared between statements.
    constexpr int sqlite_driver_try_ms = 1;
    const std::string try_ms = std::to_string(sqlite_driver_try_ms);
    if (const std::optional<TextField> field = timeout_field(text)) {
        if (sqlite_wait_of(text) <= 0) return text;
        return text.substr(0, field->equals + 1) + try_ms + text.substr(field->end);
    }
    std::string named = text;
    if (!named.empty() && named.back() != ';') named += ';';
    return named + "Timeout=" + try_ms + ";";
}

std::atomic<long long> held_file_waits{0};

// Every diagnostic record of a handle, one line each: "SQLSTATE message".
// `lost` (when given) is set when a record says the link is gone.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle, bool* lost = nullptr) {
    std::string out;
    if (lost) *lost = false;
    std::vector<SQLCHAR> message(1024);
    for (SQLSMALLINT record = 1;;) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(rc)) break;
        if (length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(static_cast<std::size_t>(length) + 1);
            continue; // read the same record again, whole
        }
        if (lost && says_link_lost(reinterpret_cast<const char*>(state), native,
                                   std::string_view(reinterpret_cast<const char*>(message.data()),
                                                    static_cast<std::size_t>(length))))
            *lost = true;
        if (!out.empty()) out += '\n';
        out += reinterpret_cast<const char*>(state);
        out += ' ';
        out.append(reinterpret_cast<const char*>(message.data()), static_cast<std::size_t>(length));
        ++record;
    }
    return out;
}

struct StatementHandle {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    StatementHandle() = default;
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    ~StatementHandle() {
        if (handle != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle);
    }
};

// One field as text, in as many pieces as the driver needs for it.
bool read_field(SQLHSTMT statement, SQLUSMALLINT column, std::vector<char>& buffer, Field& field) {
    field = Field{};
    const SQLLEN room = static_cast<SQLLEN>(buffer.size()) - 1;
    std::string value;
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, buffer.data(), room + 1, &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return false;
        if (indicator == SQL_NULL_DATA) return true;
        if (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room)) {
            value.append(buffer.data(), static_cast<std::size_t>(room));
            continue;
        }
        std::size_t length =
            indicator >= 0 ? static_cast<std::size_t>(std::min(indicator, room)) : std::strlen(buffer.data());
        value.append(buffer.data(), length);
        break;
    }
    field.text = std::move(value);
    field.is_null = false;
    return true;
}

// "2009-03-07 09:05:03.000" reads as "2009-03-07 09:05:03".
void drop_zero_fraction(std::string& text) {
    if (text.size() > 19 && text[19] == '.' && text.find_first_not_of('0', 20) == std::string::npos) text.resize(19);
}

// The whole result of an executed statement (no columns: an empty result).
bool fetch_all(SQLHSTMT statement, RecordSet& out) {
    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &columns))) return false;
    std::vector<std::string> names;
    std::vector<bool> timestamps;
    std::vector<bool> dates;
    std::vector<SQLCHAR> name(256);
    for (SQLUSMALLINT c = 1; c <= columns;) {
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(statement, c, name.data(), static_cast<SQLSMALLINT>(name.size()), &length,
                                          &type, &size, &digits, &nullable)))
            return false;
        if (length >= static_cast<SQLSMALLINT>(name.size())) {
            name.resize(static_cast<std::size_t>(length) + 1);
            continue;
        }
        names.emplace_back(reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(length));
        timestamps.push_back(type == SQL_TYPE_TIMESTAMP || type == SQL_TIMESTAMP);
        dates.push_back(timestamps.back() || type == SQL_TYPE_DATE || type == SQL_DATE);
        ++c;
    }
    std::vector<std::vector<Field>> rows;
    if (columns > 0) {
        std::vector<char> buffer(4096);
        SQLRETURN rc;
        while (SQL_SUCCEEDED(rc = SQLFetch(statement))) {
            std::vector<Field> row(static_cast<std::size_t>(columns));
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                Field& field = row[c - 1];
                if (!read_field(statement, c, buffer, field)) return false;
                if (timestamps[c - 1]) drop_zero_fraction(field.text);
            }
            rows.push_back(std::move(row));
        }
        if (rc != SQL_NO_DATA) return false;
    }
    out.assign(std::move(names), std::move(rows));
    out.set_date_fields(std::move(dates));
    return true;
}

Engine engine_from_name(std::string_view name) {
    std::string n = lower_ascii(name);
    if (contains(n, "sqlite")) return Engine::SQLite;
    if (contains(n, "mysql") || contains(n, "mariadb") || contains(n, "maodbc")) return Engine::MySQL;
    if (contains(n, "postgres") || contains(n, "psqlodbc")) return Engine::PostgreSQL;
    if (contains(n, "sql server") || contains(n, "sqlsrv")) return Engine::SQLServer;
    if (contains(n, "oracle")) return Engine::Oracle;
    if (contains(n, "db2")) return Engine::DB2;
    if (contains(n, "access")) return Engine::Access;
    return Engine::Unknown;
}

std::string info_text(SQLHDBC dbc, SQLUSMALLINT item) {
    char value[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, item, value, sizeof value, &length))) return {};
    return value;
}

// The database the connection works in (MariaDB's current database); ""
// when the driver does not say.
std::string current_catalog(SQLHDBC dbc) {
    char value[512] = {};
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, value, sizeof value - 1, &length))) return {};
    return value;
}

bool is_text_type(long long odbc_type) {
    switch (odbc_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return true;
    default: return false;
    }
}

// SQLite's own rule for a declared type with text affinity; a column
// declared without a type takes any value.
bool is_text_declaration(std::string_view declared) {
    std::string t = lower_ascii(declared);
    return t.empty() || contains(t, "char") || contains(t, "clob") || contains(t, "text");
}

// The shape of a column from the driver's catalogue: its type (ODBC),
// size and decimal digits.
ColumnShape catalogue_shape(long long odbc_type, long long size, long long digits) {
    ColumnShape shape;
    shape.known = true;
    shape.text = is_text_type(odbc_type);
    switch (odbc_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR: shape.length = size > 0 ? static_cast<int>(size) : 0; break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        shape.precision = static_cast<int>(size);
        shape.scale = static_cast<int>(digits);
        break;
    default: break;
    }
    return shape;
}

// The shape of a column from its SQLite declaration: "VARCHAR(50)" holds 50
// characters, "DECIMAL(18,5)" 18 digits of which 5 decimals. SQLite itself
// keeps neither limit, so they are read from what the schema declared.
ColumnShape declared_shape(std::string_view declared) {
    ColumnShape shape;
    shape.known = true;
    shape.text = is_text_declaration(declared);
    const std::string t = lower_ascii(declared);
    const std::size_t open = t.find('(');
    if (open == std::string::npos) return shape;
    const std::string_view sizes = std::string_view(t).substr(open + 1);
    const long long first = text::to_integer(sizes);
    const std::size_t comma = sizes.find(',');
    if (shape.text && contains(t, "char")) {
        shape.length = first > 0 ? static_cast<int>(first) : 0;
    } else if (contains(t, "dec") || contains(t, "num")) {
        shape.precision = static_cast<int>(first);
        shape.scale = comma == std::string_view::npos ? 0 : static_cast<int>(text::to_integer(sizes.substr(comma + 1)));
    }
    return shape;
}

const std::string no_text;

std::atomic<StatementCapture*> active_capture{nullptr};

void note_statement(std::string_view statement) {
    if (StatementCapture* capture = active_capture.load(std::memory_order_acquire)) capture->add(statement);
}

std::atomic<bool> commit_fault_hooked{false};
std::mutex commit_fault_mutex;
CommitFaultHook commit_fault_hook;

CommitFault commit_fault() {
    if (!commit_fault_hooked.load(std::memory_order_acquire)) return CommitFault::none;
    const std::lock_guard<std::mutex> lock(commit_fault_mutex);
    return commit_fault_hook ? commit_fault_hook() : CommitFault::none;
}

std::atomic<bool> relink_refusal_hooked{false};
RelinkRefusalHook relink_refusal_hook;

bool relink_refused() {
    if (!relink_refusal_hooked.load(std::memory_order_acquire)) return false;
    const std::lock_guard<std::mutex> lock(commit_fault_mutex);
    return relink_refusal_hook && relink_refusal_hook();
}

constexpr const char* injected_link_loss = "08S01 communication link failure around the commit (injected by a test)";
constexpr const char* injected_refusal = "08001 the server refused the link (injected by a test)";

} // namespace

void set_relink_refusal_hook(RelinkRefusalHook hook) {
    const std::lock_guard<std::mutex> lock(commit_fault_mutex);
    relink_refusal_hook = std::move(hook);
    relink_refusal_hooked.store(static_cast<bool>(relink_refusal_hook), std::memory_order_release);
}

void set_commit_fault_hook(CommitFaultHook hook) {
    const std::lock_guard<std::mutex> lock(commit_fault_mutex);
    commit_fault_hook = std::move(hook);
    commit_fault_hooked.store(static_cast<bool>(commit_fault_hook), std::memory_order_release);
}

struct StatementCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> statements;
};

StatementCapture::StatementCapture() : state_(std::make_unique<State>()) {
    active_capture.store(this, std::memory_order_release);
}

StatementCapture::~StatementCapture() {
    StatementCapture* self = this;
    active_capture.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

std::vector<std::string> StatementCapture::statements() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->statements;
}

std::size_t StatementCapture::count() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->statements.size();
}

void StatementCapture::clear() {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->statements.clear();
}

void StatementCapture::add(std::string_view statement) {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->statements.emplace_back(statement);
}

class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (connected && in_transaction) finish(false);
        if (connected) SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    // Connects the handle with one connection text; the driver's
    // diagnostic stays in `error` on failure.
    bool link(const std::string& connection_text) {
        if (dbc == SQL_NULL_HDBC && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
            dbc = SQL_NULL_HDBC;
            error = "the ODBC driver manager cannot be used";
            return false;
        }
        std::string text = connection_text;
        SQLSMALLINT out_length = 0;
        SQLRETURN rc = SQL_ERROR;
        {
            // psqlODBC calls setlocale while it connects, and two threads
            // connecting at once free each other's locale strings: one
            // connect at a time in the process.
            static std::mutex connecting;
            const std::lock_guard<std::mutex> one_at_a_time(connecting);
            rc = SQLDriverConnect(dbc, nullptr, sql_text(text), SQL_NTS, nullptr, 0, &out_length, SQL_DRIVER_NOPROMPT);
        }
        connected = SQL_SUCCEEDED(rc);
        if (!connected) {
            error = diagnostics(SQL_HANDLE_DBC, dbc);
            if (error.empty()) error = "the connection was refused without a message";
        }
        return connected;
    }

    // Lets go of the link, whatever state the server is in. A link found
    // lost is rolled back first, in case it was still there after all (the
    // server has rolled back one that is gone); a handle that will not
    // disconnect is given up and a fresh one taken.
    void drop_link() {
        if (!connected) return;
        if (lost && engine != Engine::SQLite) {
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)), 0);
        }
        if (!SQL_SUCCEEDED(SQLDisconnect(dbc))) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = SQL_NULL_HDBC;
        }
        connected = false;
    }

    // Makes the link again with the text that last connected (so with the
    // character set and busy timeout it was given). The engine, the
    // catalogue cache and the registry's handle stay as they were.
    bool relink() {
        std::string reason = error;
        drop_link();
        if (relink_refused()) {
            error = reason.empty() ? injected_refusal : reason + "\n" + injected_refusal;
            return false;
        }
        if (!link(relink_text)) {
            error = reason.empty() ? error : reason + "\n" + error;
            return false;
        }
        lost = false;
        affected = 0;
        error.clear();
        return session_settings();
    }

    // What every new link of a session needs before its first statement.
    // sql_literal doubles only the quotes on PostgreSQL, which is sound only
    // while a backslash is a plain character in a literal: a server set to
    // standard_conforming_strings=off would read \' as a quote inside it.
    //
    // MariaDB runs at READ COMMITTED, as PostgreSQL does by default: a
    // posting checks again under a row lock what another till may have
    // committed meanwhile, and at MariaDB's default REPEATABLE READ the
    // plain reads after the lock still see the transaction's first snapshot,
    // from before that commit.
    bool session_settings() {
        if (engine == Engine::PostgreSQL) return run_once("SET standard_conforming_strings = on", nullptr, nullptr);
        if (engine == Engine::MySQL)
            return run_once("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED", nullptr, nullptr);
        return true;
    }

    // Before a statement: a link found lost is made again, unless a
    // transaction was running on it (its work is gone with the link; it
    // must be rolled back first, and nothing more runs in it).
    bool ready() {
        if (!lost) return true;
        if (in_transaction) {
            error = "the connection to the database was lost during the transaction; it was rolled back by the server";
            return false;
        }
        return relink();
    }

    // Runs a statement in the system's form; with `result` its rows are
    // fetched into it, with `changed` the count of rows it changed. A read
    // outside a transaction that meets a lost link runs once more on a new
    // one: it changed nothing, so nothing can happen twice. A write that
    // meets a lost link fails (the server may or may not have done it) and
    // the next statement reconnects.
    bool run(std::string_view statement, RecordSet* result, long long* changed = nullptr) {
        error.clear();
        // The drivers read a NUL as the end of the text while the length
        // says more follows; MariaDB's then writes outside its buffers.
        if (statement.find('\0') != std::string_view::npos) {
            if (in_transaction) failed_in_transaction = true;
            error = "a statement holding a NUL byte is never sent to the driver";
            return false;
        }
        if (!ready()) return false;
        if (run_waiting(statement, result, changed)) return true;
        if (!lost || in_transaction || !result) return false;
        return relink() && run_once(statement, result, changed);
    }

    // Runs a statement; on SQLite one that meets a file another program
    // holds is tried again until the wait is spent (the driver tries only a
    // moment each time). A statement that met the held file did nothing, so
    // it is tried again outside a transaction, and so is a COMMIT; inside a
    // transaction any other statement fails at once (the transaction is
    // then rolled back, as SQLite asks). Under a HeldFileWait the wait is
    // the scope's one wait.
    bool run_waiting(std::string_view statement, RecordSet* result, long long* changed) {
        const bool failed_before = failed_in_transaction;
        if (run_once(statement, result, changed)) return true;
        if (lost || !held_file_met(error)) return false;
        if (in_transaction && statement != "COMMIT") return false;
        return wait_out_held_file([&] {
            failed_in_transaction = failed_before;
            // The same statement once more: it counts once.
            if (run_once(statement, result, changed, false)) return Tried::done;
            return lost || !is_database_busy(error) ? Tried::failed : Tried::held;
        });
    }

    // Whether a failure with this diagnostic is a SQLite file another
    // program holds, to be waited for.
    bool held_file_met(const std::string& diagnostic) const {
        return engine == Engine::SQLite && wait_ms > 0 && is_database_busy(diagnostic);
    }

    enum class Tried { done, failed, held };
    // Tries `again` until it is done, fails otherwise, or the wait is spent
    // (under a HeldFileWait, the scope's one wait).
    template <class Again> bool wait_out_held_file(Again again) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point deadline;
        if (wait_scopes > 0) {
            if (!shared_deadline) {
                shared_deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
                ++held_file_waits;
            }
            deadline = *shared_deadline;
        } else {
            deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
            ++held_file_waits;
        }
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const Tried tried = again();
            if (tried != Tried::held) return tried == Tried::done;
        }
        return false;
    }

    // One catalogue call (SQLColumns, SQLTables) fetched into `rows`. A
    // call that meets a SQLite file another program holds (its reads are
    // refused while another connection commits) waits as a statement does.
    // SQLite's driver may answer such a call with no rows instead of an
    // error, so an empty answer is asked again once the file is readable.
    template <class Call> bool catalogue_rows(Call call, RecordSet& rows) {
        std::string why;
        const auto once = [&] {
            rows = RecordSet();
            StatementHandle st;
            if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.handle))) {
                why.clear();
                return false;
            }
            if (SQL_SUCCEEDED(call(st.handle)) && fetch_all(st.handle, rows)) return true;
            why = diagnostics(SQL_HANDLE_STMT, st.handle);
            return false;
        };
        if (once()) {
            if (engine != Engine::SQLite || wait_ms <= 0 || in_transaction || rows.first()) return true;
            return schema_readable() && once();
        }
        if (in_transaction || !held_file_met(why)) return false;
        return wait_out_held_file([&] {
            if (once()) return Tried::done;
            return is_database_busy(why) ? Tried::held : Tried::failed;
        });
    }

    // Whether SQLite's schema can be read now, waiting for a file another
    // program holds; not counted as a statement, and the error is kept.
    bool schema_readable() {
        const std::string saved = error;
        const auto probe = [&] {
            RecordSet rows;
            return run_once("select 1 from sqlite_master where 1=0", &rows, nullptr, false);
        };
        bool readable = probe();
        if (!readable && !lost && held_file_met(error))
            readable = wait_out_held_file([&] {
                if (probe()) return Tried::done;
                return lost || !is_database_busy(error) ? Tried::failed : Tried::held;
            });
        error = saved;
        return readable;
    }

    bool run_once(std::string_view statement, RecordSet* result, long long* changed, bool counted = true) {
        error.clear();
        StatementHandle st;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.handle))) return fail(SQL_HANDLE_DBC, dbc);
        if (counted) note_statement(statement);
        if (changes_schema(statement)) {
            forget_catalogue();
            if (in_transaction) schema_changed_in_transaction = true;
        }
        std::string sql = render_identifiers(engine, statement);
        if (counted) ++statements;
        SQLRETURN rc = SQLExecDirect(st.handle, sql_text(sql), static_cast<SQLINTEGER>(sql.size()));
        // SQL_NO_DATA: a searched update or delete that met no row.
        if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, st.handle);
        if (result) {
            RecordSet rows;
            if (rc == SQL_NO_DATA) rows.assign({}, {});
            else if (!fetch_all(st.handle, rows)) return fail(SQL_HANDLE_STMT, st.handle);
            *result = std::move(rows);
        } else if (changed) {
            SQLLEN count = 0;
            if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(SQLRowCount(st.handle, &count))) count = 0;
            *changed = count;
        }
        return true;
    }

    bool fail(SQLSMALLINT type, SQLHANDLE handle) {
        if (in_transaction) failed_in_transaction = true;
        bool gone = false;
        error = diagnostics(type, handle, &gone);
        if (error.empty()) error = "the driver reported a failure without a message";
        // The link itself is dropped later, when no statement handle of it
        // is alive any more (before the next statement, or at the rollback).
        if (gone) lost = true;
        return false;
    }

    // The statement that begins a transaction: one round trip, the driver
    // left in autocommit (the transaction is the server's own until COMMIT
    // or ROLLBACK). SQLite takes the write lock at once, so that the reads
    // of a transaction are protected too.
    const char* begin_statement() const {
        switch (engine) {
        case Engine::SQLite: return "BEGIN IMMEDIATE";
        case Engine::MySQL: return "START TRANSACTION";
        default: return "BEGIN";
        }
    }

    bool start() {
        error.clear();
        if (in_transaction) {
            error = "a transaction is already running on this connection";
            return false;
        }
        if (!ready()) return false;
        // Outside a transaction nothing is lost by making the link again: a
        // server restarted since the last statement costs a reconnect here
        // instead of the whole transaction. A begin that failed began nothing.
        if (!run(begin_statement(), nullptr)) {
            if (!lost) return false;
            if (!relink() || !run_once(begin_statement(), nullptr, nullptr)) return false;
        }
        in_transaction = true;
        failed_in_transaction = false;
        message_hold = std::make_unique<ui::MessageHold>();
        return true;
    }

    // Commits or rolls back; a commit that fails rolls back what it could
    // not keep. The messages held while it ran are shown once it has ended;
    // the end's own diagnostic stays for the caller.
    bool finish(bool commit) {
        error.clear();
        if (!in_transaction) {
            error = "no transaction is running on this connection";
            return false;
        }
        in_transaction = false;
        const bool ok = end_transaction(commit);
        // A table made or changed by the work rolled back is as it was
        // before: what the catalogue said meanwhile no longer holds.
        if (schema_changed_in_transaction && !(ok && commit)) forget_catalogue();
        schema_changed_in_transaction = false;
        std::string reason = error;
        message_hold.reset();
        error = std::move(reason);
        return ok;
    }

    bool end_transaction(bool commit) {
        if (lost) return end_lost_transaction(commit);
        // The server has thrown the work away at the failed statement and
        // would answer COMMIT with a rollback: nothing is reported kept.
        if (commit && whole_rollback && failed_in_transaction) {
            run("ROLLBACK", nullptr);
            error = "a statement of the transaction failed; the whole transaction was rolled back";
            return false;
        }
        const CommitFault fault = commit ? commit_fault() : CommitFault::none;
        if (fault == CommitFault::lost_before) {
            // The server never sees the COMMIT and drops the work with the link.
            run("ROLLBACK", nullptr);
            lost = true;
            error = injected_link_loss;
            return end_lost_transaction(commit);
        }
        bool ok = run(commit ? "COMMIT" : "ROLLBACK", nullptr);
        if (ok && fault == CommitFault::answer_lost) {
            // Committed, but the answer never arrives.
            lost = true;
            error = injected_link_loss;
        }
        if (lost) return end_lost_transaction(commit);
        if (!ok && commit) {
            std::string reason = error;
            run("ROLLBACK", nullptr);
            error = reason;
        }
        return ok;
    }

    // The end of a transaction whose link was lost: the server has thrown
    // its work away with the link, so a rollback has nothing left to do and
    // a commit failed. The link is let go; the next statement makes a new one.
    bool end_lost_transaction(bool commit) {
        std::string reason = error;
        drop_link();
        if (!commit) {
            error.clear();
            return true;
        }
        error = reason.empty() ? "the connection to the database was lost; the transaction was rolled back" : reason;
        return false;
    }

    // Column name (lower case) -> its shape, from the catalogue; empty when
    // the table is unknown. The last error is left as it was.
    ColumnShapes read_columns(std::string_view table) {
        ColumnShapes columns;
        std::string saved = error;
        RecordSet rows;
        // The catalogue call below goes to the link directly: a lost one is
        // made again first, as before a statement.
        if (!ready()) {
            error = std::move(saved);
            return columns;
        }
        if (engine == Engine::SQLite) {
            // The ODBC catalogue of the SQLite driver reports DECIMAL as
            // VARCHAR, so the declared types are read instead.
            if (run("select name, type from pragma_table_info(" + sql_literal(engine, table) + ")", &rows))
                for (bool more = rows.first(); more; more = rows.next())
                    columns[lower_ascii(rows.text(1))] = declared_shape(rows.text(2));
        } else {
            if (catalogue_columns(table, rows)) {
                // The name is a search pattern ("_" matches any character),
                // so only rows of the table itself count.
                for (bool more = rows.first(); more; more = rows.next())
                    if (text::iequals(rows.text(3), table))
                        columns[lower_ascii(rows.text(4))] =
                            catalogue_shape(text::to_integer(rows.text(5)), text::to_integer(rows.text(7)),
                                            text::to_integer(rows.text(9)));
            }
        }
        error = std::move(saved);
        return columns;
    }

    // The ODBC catalogue's rows for a table's columns (SQLColumns); false
    // when the driver refused or the rows could not be fetched.
    bool catalogue_columns(std::string_view table, RecordSet& rows) {
        std::string name(table);
        ++statements;
        return catalogue_rows(
            [&](SQLHSTMT handle) {
                return SQLColumns(handle, nullptr, 0, nullptr, 0, sql_text(name), static_cast<SQLSMALLINT>(name.size()),
                                  nullptr, 0);
            },
            rows);
    }

    // Whether the ODBC catalogue lists the table (SQLTables), under its
    // own name: the name is a search pattern, so only an exact match counts.
    // MariaDB's connector lists the tables of every database on the server:
    // only one in the connection's own database counts.
    bool catalogue_has_table(std::string_view table) {
        if (!ready()) return false;
        std::string name(table);
        RecordSet rows;
        ++statements;
        if (!catalogue_rows(
                [&](SQLHSTMT handle) {
                    return SQLTables(handle, nullptr, 0, nullptr, 0, sql_text(name),
                                     static_cast<SQLSMALLINT>(name.size()), nullptr, 0);
                },
                rows))
            return false;
        const std::string own = engine == Engine::MySQL ? current_catalog(dbc) : std::string();
        for (bool more = rows.first(); more; more = rows.next())
            if (rows.text(3) == table && (own.empty() || rows.text(1) == own)) return true;
        return false;
    }

    // What the catalogue said is kept until this connection changes the
    // schema (or rolls back a transaction that did).
    void forget_catalogue() {
        text_columns.clear();
        column_lists.clear();
        known_tables.clear();
    }

    // CREATE, DROP, ALTER or RENAME: the tables or their columns change.
    static bool changes_schema(std::string_view statement) {
        const std::size_t start = statement.find_first_not_of(" \t\r\n(");
        if (start == std::string_view::npos) return false;
        const std::size_t end = statement.find_first_of(" \t\r\n", start);
        const std::string word =
            lower_ascii(statement.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        return word == "create" || word == "drop" || word == "alter" || word == "rename";
    }

    // Column names of a table in the table's own order (ORDINAL_POSITION),
    // from the ODBC catalogue. Empty for an unknown table. The last error
    // is left as it was.
    std::vector<std::string> read_column_names(std::string_view table) {
        std::vector<std::pair<long long, std::string>> found;
        std::string saved = error;
        RecordSet rows;
        if (catalogue_columns(table, rows)) {
            // The name is a search pattern ("_" matches any character), and
            // a server may hold the table in several schemas: only rows of
            // the table itself, in the first schema that has it, count.
            std::string owner;
            bool have_owner = false;
            for (bool more = rows.first(); more; more = rows.next()) {
                if (rows.text(3) != table) continue;
                const std::string this_owner = rows.text(1) + "\x1f" + rows.text(2);
                if (!have_owner) {
                    owner = this_owner;
                    have_owner = true;
                }
                if (this_owner != owner) continue;
                const long long position = rows.field_count() >= 17 ? text::to_integer(rows.text(17)) : 0;
                found.emplace_back(position, rows.text(4));
            }
        }
        error = std::move(saved);
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> names;
        names.reserve(found.size());
        for (auto& column : found) names.push_back(std::move(column.second));
        return names;
    }

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    // A statement found the link gone; it is made again before the next one
    // outside a transaction.
    bool lost = false;
    Engine engine = Engine::Unknown;
    std::string text;
    std::string relink_text; // the text that connected, with what open() added to it
    // SQLite: the wait for a file another program holds (milliseconds; 0:
    // the driver's own), the HeldFileWait scopes open on the connection and
    // the end of their one wait once a statement began it.
    long wait_ms = 0;
    int wait_scopes = 0;
    std::optional<std::chrono::steady_clock::time_point> shared_deadline;
    std::string error;
    long long affected = 0;
    // Statements sent on this connection since it opened (catalogue reads,
    // begins and ends of transactions included): every one is a round trip.
    long long statements = 0;
    bool in_transaction = false;
    // Holds the messages of this thread back while the transaction runs.
    std::unique_ptr<ui::MessageHold> message_hold;
    // Lower-case table name -> lower-case column name -> its shape.
    std::unordered_map<std::string, ColumnShapes, NameHash, std::equal_to<>> text_columns;
    // Table name as asked -> its column names; only tables found are kept
    // (one not there may be made later), as are the tables known to exist.
    std::map<std::string, std::vector<std::string>, std::less<>> column_lists;
    std::set<std::string, std::less<>> known_tables;
    // The running transaction changed the schema.
    bool schema_changed_in_transaction = false;
    // The server drops the whole transaction at a failed statement (psqlODBC
    // without its savepoints), and one failed in the running transaction.
    bool whole_rollback = false;
    bool failed_in_transaction = false;
};

Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;

bool Database::open(const std::string& connection_text) {
    close();
    own_error_.clear();
    auto c = std::make_shared<Connection>();
    c->text = connection_text;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &c->env)) ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(c->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        own_error_ = "the ODBC driver manager cannot be used";
        return false;
    }
    // Connects again with `extra` added to the text.
    auto link_with = [&](const std::string& extra) {
        std::string text = c->relink_text;
        if (!text.empty() && text.back() != ';') text += ';';
        text += extra;
        c->drop_link();
        if (!c->link(text)) return false;
        c->relink_text = text;
        return true;
    };
    const std::string lower_text = lower_ascii(connection_text);
    // psqlODBC's default puts every statement inside a transaction into a
    // savepoint of its own (SAVEPOINT before it, RELEASE after), so that a
    // failed statement alone is undone. A posting is rolled back whole on
    // its first failure anyway, so the driver is told to undo nothing of
    // its own (Protocol=7.4-0): the server then refuses every statement
    // after a failed one until the rollback, and a commit after one is
    // refused here. A text that sets its own Protocol keeps it. A text that
    // names the driver gets the option at once; one that reaches
    // PostgreSQL otherwise (a DSN) connects again below.
    const bool own_protocol = contains(lower_text, "protocol=");
    const auto with_whole_rollback = [](std::string text) {
        if (!text.empty() && text.back() != ';') text += ';';
        return text + postgresql_whole_rollback;
    };
    c->relink_text = connection_text;
    if (!own_protocol && contains(lower_text, "postgresql")) c->relink_text = with_whole_rollback(connection_text);
    if (!c->link(c->relink_text)) {
        own_error_ = c->error;
        return false;
    }
    c->engine = engine_from_name(info_text(c->dbc, SQL_DBMS_NAME));
    if (c->engine == Engine::Unknown) c->engine = engine_from_name(info_text(c->dbc, SQL_DRIVER_NAME));
    if (c->engine == Engine::Unknown) c->engine = Engine::Other;
    if (c->engine == Engine::PostgreSQL && !own_protocol) {
        if (!contains(lower_ascii(c->relink_text), "protocol=") && !link_with(postgresql_whole_rollback)) {
            own_error_ = c->error;
            return false;
        }
        c->whole_rollback = true;
    }

    // Everything in memory is UTF-8. MariaDB Connector/ODBC takes its
    // character set only from the text (it refuses SET NAMES), so a text
    // that names none and did not get utf8mb4 connects again asking for it.
    if (c->engine == Engine::MySQL) {
        std::string extra;
        if (!contains(lower_text, "charset")) {
            RecordSet sets;
            if (!c->run("select @@character_set_client, @@character_set_connection, @@character_set_results", &sets)) {
                own_error_ = c->error;
                return false;
            }
            if (sets.text(1) != "utf8mb4" || sets.text(2) != "utf8mb4" || sets.text(3) != "utf8mb4")
                extra += "CHARSET=utf8mb4;";
        }
        // An update counts the rows it met, those that already held the new
        // values included, as on every other engine (the connector's
        // found-rows flag), so that a caller can tell an update that met its
        // row from one whose row is gone. A text that sets its own options
        // keeps them.
        if (!contains(lower_text, "option=")) extra += "OPTION=2;";
        if (!extra.empty() && !link_with(extra)) {
            own_error_ = c->error;
            return false;
        }
    }
    if (!c->session_settings()) {
        own_error_ = c->error;
        return false;
    }
    // Another writer holds SQLite's lock for the length of its transaction.
    // The driver's default wait for it is minutes, which looks like a till
    // that hangs, so a text that names no Timeout gets a few seconds before
    // "database is locked". The wait is the component's (run_waiting): the
    // driver only tries a moment each time.
    if (c->engine == Engine::SQLite) {
        const std::string driver_text = sqlite_driver_text(c->relink_text);
        c->drop_link();
        if (!c->link(driver_text)) {
            own_error_ = c->error;
            return false;
        }
        c->relink_text = driver_text;
        c->wait_ms = sqlite_wait_of(connection_text);
    }
    connection_ = std::move(c);
    return true;
}

HeldFileWait::HeldFileWait(Database& db) : connection_(db.shared_connection()) {
    if (connection_) ++connection_->wait_scopes;
}

HeldFileWait::~HeldFileWait() {
    if (!connection_) return;
    if (--connection_->wait_scopes == 0) connection_->shared_deadline.reset();
}

long long held_file_waits_begun() { return held_file_waits.load(); }

// A component whose link was lost stays open: its next statement connects again.
bool Database::is_open() const { return connection_ && (connection_->connected || connection_->lost); }

void Database::close() { connection_.reset(); }

Engine Database::engine() const { return connection_ ? connection_->engine : Engine::Unknown; }

const std::string& Database::connection_text() const { return connection_ ? connection_->text : no_text; }

const std::string& Database::last_error() const { return connection_ ? connection_->error : own_error_; }

bool Database::link_lost() const { return connection_ && connection_->lost; }

// The open connection, or nullptr with the reason kept for last_error().
Connection* Database::live() {
    if (connection_) return connection_.get();
    own_error_ = "the database component is not open";
    return nullptr;
}

RecordSet Database::query(std::string_view statement) {
    RecordSet rows;
    if (Connection* c = live()) c->run(statement, &rows);
    return rows;
}

bool Database::execute(std::string_view statement) {
    Connection* c = live();
    return c && c->run(statement, nullptr, &c->affected);
}

long long Database::affected_rows() const { return connection_ ? connection_->affected : 0; }

long long Database::last_insert_id() {
    const char* statement = nullptr;
    switch (engine()) {
    case Engine::MySQL: statement = "select LAST_INSERT_ID()"; break;
    case Engine::SQLite: statement = "select last_insert_rowid()"; break;
    case Engine::PostgreSQL: statement = "select lastval()"; break;
    case Engine::SQLServer:
    case Engine::Access: statement = "select @@IDENTITY"; break;
    case Engine::DB2: statement = "values identity_val_local()"; break;
    default: return 0;
    }
    return text::to_integer(query(statement).text(1));
}

bool Database::begin() {
    Connection* c = live();
    return c && c->start();
}

bool Database::commit() {
    Connection* c = live();
    return c && c->finish(true);
}

bool Database::rollback() {
    Connection* c = live();
    return c && c->finish(false);
}

long long Database::statement_count() const { return connection_ ? connection_->statements : 0; }

bool Database::in_transaction() const { return connection_ && connection_->in_transaction; }

RecordSet Database::query_for_update(std::string_view statement) {
    Connection* c = live();
    if (!c) return {};
    if (!c->in_transaction) {
        c->error = "a read for update needs a transaction";
        return {};
    }
    if (c->engine != Engine::MySQL && c->engine != Engine::PostgreSQL) return query(statement);
    std::size_t end = statement.find_last_not_of(" \t\r\n;");
    std::string locked(statement.substr(0, end == std::string_view::npos ? 0 : end + 1));
    return query(locked + " FOR UPDATE");
}

std::string Database::server_time() {
    std::string time = query(server_time_statement(engine())).text(1);
    if (time.size() > 19 && time[19] == '.') time.resize(19);
    return time;
}

bool Database::column_is_text(std::string_view table, std::string_view column) {
    const ColumnShape shape = column_shape(table, column);
    return !shape.known || shape.text;
}

ColumnShape Database::column_shape(std::string_view table, std::string_view column) {
    if (!connection_) return {};
    auto& cache = connection_->text_columns;
    std::string scratch;
    auto known = cache.find(lower_key(table, scratch));
    if (known == cache.end()) {
        auto columns = connection_->read_columns(table);
        if (columns.empty()) return {}; // not cached: the table may be created later
        known = cache.emplace(lower_ascii(table), std::move(columns)).first;
    }
    auto found = known->second.find(lower_key(column, scratch));
    return found == known->second.end() ? ColumnShape{} : found->second;
}

std::vector<std::string> Database::column_names(std::string_view table) {
    if (!connection_ || !connection_->connected) return {};
    auto& cache = connection_->column_lists;
    if (auto known = cache.find(table); known != cache.end()) return known->second;
    std::vector<std::string> names = connection_->read_column_names(table);
    if (!names.empty()) cache.emplace(std::string(table), names);
    return names;
}

void Database::forget_catalogue() {
    if (connection_) connection_->forget_catalogue();
}

bool Database::table_exists(std::string_view table) {
    if (!connection_ || table.empty()) return false;
    Connection& c = *connection_;
    if (c.known_tables.count(table) || c.column_lists.count(table)) return true;
    const std::string saved = c.error;
    const bool found = c.catalogue_has_table(table);
    c.error = saved;
    if (found) c.known_tables.emplace(table);
    return found;
}

std::string Database::value_literal(std::string_view table, std::string_view column, std::string_view value) {
    if (value.empty() && !column_is_text(table, column)) return "NULL";
    return literal(value);
}

void Database::attach(const Database& other) {
    if (&other == this) return;
    connection_ = other.connection_;
    own_error_.clear();
}

void Database::attach_connection(std::shared_ptr<Connection> connection) {
    connection_ = std::move(connection);
    own_error_.clear();
}

} // namespace platform::db
