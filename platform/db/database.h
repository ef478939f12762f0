// The database component: what a window's database component did on the
// Windows runtime, over unixODBC. Statements are written in the system's
// own form ([bracketed] identifiers, every value a quoted text) and rendered
// for the engine the component connected to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

// Known from the driver the component connected through, never from the
// connection kind number (kind 4 can be anything).
enum class Engine { Unknown, SQLite, MySQL, PostgreSQL, SQLServer, Oracle, DB2, Access, Other };

const char* engine_name(Engine engine);

// ---- Dialect: pure text rules, usable without a connection ----------------

// [name] -> `name` on MySQL/MariaDB, "name" on PostgreSQL and Oracle/DB2,
// unchanged on SQLite, SQL Server and Access. String literals ('...', with
// '' and, on MySQL, \' inside them) are copied untouched.
std::string render_identifiers(Engine engine, std::string_view statement);

// The one way a value from outside enters a statement: wrapped in single
// quotes, quotes doubled, and on MySQL/MariaDB backslashes doubled too. A
// NUL byte is dropped: no driver reads one safely inside a statement (the
// boxes refuse it with a message before; this is the net behind them).
std::string sql_literal(Engine engine, std::string_view value);

// A table or column name taken from configuration, written in the system's
// bracket form ("[name]") with any "]" in it refused; render_identifiers
// then turns it into the engine's form. Returns the empty text for a name
// that cannot be quoted safely (empty, or holding "]", NUL or a newline).
std::string quote_identifier(std::string_view name);

// Escapes % and _ (and the escape character itself) for a LIKE pattern; the
// caller adds its own wildcards and then passes the result to sql_literal,
// and appends like_escape_clause() after the literal.
std::string escape_like(std::string_view value);
std::string like_escape_clause(Engine engine);

// An UPDATE over several tables, given as the system writes it: the tables
// in bracket form and the SET and WHERE texts that name columns of them
// ([A].[x]=[B].[y]). MariaDB/MySQL (and the engines without a driver here)
// take "update [A],[B] set S where W" as it stands. PostgreSQL and SQLite
// update one table and read the others in a FROM clause: "update [A] set S
// from [B] where W", the target's columns in S unqualified. The target is
// the table the assignments qualify (the first table when none is). Empty
// when the engine cannot do it in one statement: assignments to columns of
// two tables on PostgreSQL or SQLite, or no table.
std::string multi_table_update(Engine engine, const std::vector<std::string>& tables, std::string_view assignments,
                               std::string_view where_clause);

// A statement whose one row and one column is the server's current
// date-time as "YYYY-MM-DD HH:MM:SS".
std::string server_time_statement(Engine engine);

// Whether a diagnostic (Database::last_error) says that the server ended the
// transaction to break a deadlock (SQLSTATE 40001 on MariaDB, 40P01 on
// PostgreSQL): the work was rolled back whole and may simply be tried again.
bool is_deadlock_victim(std::string_view diagnostic);

// Whether a diagnostic says that another program holds the SQLite file
// (SQLITE_BUSY, "database is locked", after the busy wait ran out): the
// statement did nothing, and the same step works once the file is free.
bool is_database_busy(std::string_view diagnostic);

// ---- Record sets -----------------------------------------------------------

// One field value as the driver gave it. NULL reads as the empty text, which
// the system's text-to-number conversion reads as 0.
struct Field {
    std::string text;
    bool is_null = true;
};

// The rows of a query, fetched whole when the statement ran, so first/next
// and before-first work on any driver. A failed query gives a record set
// that is not open, is at its end, and reads every field as empty. Copies
// share the rows (nothing changes them once fetched); each has its own cursor.
class RecordSet {
public:
    RecordSet() = default;

    bool is_open() const { return open_; }
    void close();

    // Cursor: first() goes to row 1; next() advances; at_end() is true past
    // the last row (and for an empty or failed result); before_first() puts
    // the cursor before row 1 so that next() goes to row 1.
    bool first();
    bool next();
    bool at_end() const;
    // True when the cursor stands before row 1: after before_first(), and
    // for an empty or failed result (which is then at its start and its end).
    bool at_start() const;
    void before_first();
    std::size_t row_count() const { return data_ ? data_->rows.size() : 0; }

    int field_count() const { return data_ ? static_cast<int>(data_->names.size()) : 0; }
    const std::string& field_name(int position) const; // 1-based
    // Field of the current row by name (case-insensitive) or by 1-based
    // position; an unknown name or position, or no current row, reads empty.
    const Field& field(std::string_view name) const;
    const Field& field(int position) const;
    std::string text(std::string_view name) const { return field(name).text; }
    std::string text(int position) const { return field(position).text; }
    double number(std::string_view name) const;
    double number(int position) const;

    // Whether the driver typed the field (by name, case-insensitive) as a
    // date or date-time column; false for an unknown name.
    bool is_date_field(std::string_view name) const;

    // Used by the component to build a result.
    void assign(std::vector<std::string> names, std::vector<std::vector<Field>> rows);
    void set_date_fields(std::vector<bool> dates);

private:
    struct Rows {
        std::vector<std::string> names;
        std::vector<bool> dates;
        std::vector<std::vector<Field>> rows;
    };
    bool open_ = false;
    std::shared_ptr<Rows> data_; // null: no columns, no rows
    std::size_t cursor_ = 0;     // index of the current row; row_count() = at end
    bool before_ = true;
};

// ---- The component ---------------------------------------------------------

class Connection; // the shared open ODBC connection (database.cpp)

// What a column of a table holds, as the catalogue describes it.
struct ColumnShape {
    bool known = false;  // the catalogue described the column
    bool text = true;    // it holds text
    int length = 0;      // a text's limit in characters (VARCHAR(n)); 0: none known
    int precision = 0;   // DECIMAL(precision, scale): digits in all; 0: not a decimal
    int scale = 0;       // of them after the point
};

// How long a statement on SQLite waits for another writer's lock before it
// reports "locked" (in milliseconds) when the connection text names no
// Timeout; a text's own Timeout is waited as well, once.
inline constexpr int sqlite_busy_timeout_ms = 5000;

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    // Opens with an ODBC connection text; true when it connected. On failure
    // the driver's diagnostic stays in last_error(). Opening an already open
    // component closes its own connection first. On SQLite a text without
    // Timeout gets sqlite_busy_timeout_ms.
    //
    // A lost link (the server restarted, the network went away) is found
    // from the driver's diagnostic of a failed statement and made again
    // with the same text before the next statement outside a transaction;
    // a read outside a transaction that meets it runs once more on the new
    // link. Inside a transaction every later statement fails until the
    // caller rolls back (which then succeeds: the server has dropped the
    // work with the link) and the commit fails. begin() on a server tries
    // the link first, so a server restarted since the last statement costs
    // nothing. The component stays open throughout.
    bool open(const std::string& connection_text);
    bool is_open() const;
    // Drops this component's reference; the connection closes with its last
    // owner (a component that attached to a shared connection never closes
    // it for the others).
    void close();

    Engine engine() const;
    // The connection text that opened the connection (for the error log;
    // never shown on screen, since it can hold a password).
    const std::string& connection_text() const;

    // A statement that returns rows. Brackets are rendered for the engine.
    // A statement holding a NUL byte is never sent to the driver: it fails
    // (inside a transaction like any failed statement) with last_error() set.
    RecordSet query(std::string_view statement);
    // A statement that returns no rows; true on success. On failure the
    // driver's diagnostic stays in last_error().
    bool execute(std::string_view statement);
    // Rows met by the last successful execute(): an update counts the rows
    // its condition met, those that already held the new values included,
    // on every engine (a MariaDB/MySQL text without its own OPTION= gets
    // the connector's found-rows flag).
    long long affected_rows() const;
    // The auto-number [ID] of the last row this connection inserted.
    long long last_insert_id();

    // The driver's diagnostic of the last failed operation on this
    // connection; an operation that succeeds clears it.
    const std::string& last_error() const;
    // Whether the link to the server is gone (a statement found it lost, or
    // making it again failed) and has not been made again yet: a failure
    // now says that the server cannot be reached, not that the statement
    // was wrong. It stays so through the rollback of the transaction the
    // link was lost in, until a later statement connects again.
    bool link_lost() const;

    // Transactions. begin() fails when one is already running on this
    // connection. On SQLite the transaction takes the write lock at once
    // (BEGIN IMMEDIATE), so a read inside it is already protected.
    bool begin();
    bool commit();
    bool rollback();
    bool in_transaction() const;

    // Statements sent on the connection since it opened, for every component
    // sharing it: queries, writes, catalogue reads, begin/commit/rollback.
    // Each is a round trip to a server; compare two readings to count a step.
    long long statement_count() const;

    // Dialect helpers bound to this connection's engine.
    std::string literal(std::string_view value) const { return sql_literal(engine(), value); }
    std::string render(std::string_view statement) const { return render_identifiers(engine(), statement); }
    // The server's date-time "YYYY-MM-DD HH:MM:SS"; empty when it cannot be read.
    std::string server_time();

    // What a column holds (see ColumnShape), read from the driver's
    // catalogue with column_is_text and cached with it; not known for an
    // unknown table or column.
    ColumnShape column_shape(std::string_view table, std::string_view column);
    // Whether a column of a table holds text (so an empty value can be
    // written as ''); non-text columns take NULL for an empty value. Read
    // from the driver's catalogue once per table and cached on the
    // connection. Unknown tables or columns count as text.
    bool column_is_text(std::string_view table, std::string_view column);
    // The column names of a table in the table's own order, read from the
    // driver's catalogue (SQLColumns) once per table and kept on the
    // connection; empty for an unknown table (asked again next time).
    std::vector<std::string> column_names(std::string_view table);
    // Whether the table exists, from one catalogue call (SQLTables) or what
    // the connection already knows of it; a table found is remembered.
    //
    // What the catalogue said is kept until a CREATE, DROP, ALTER or RENAME
    // on this connection (or the rollback of a transaction that ran one);
    // a schema another connection changes is seen by the connections opened
    // after it.
    bool table_exists(std::string_view table);
    // Forgets what the catalogue said of every table: another program (a
    // restore's client tool, a copy of pages into the file) changed the
    // tables behind this connection.
    void forget_catalogue();
    // sql_literal, except that an empty value for a non-text column becomes
    // NULL (an empty DECIMAL, DATE or INTEGER cannot be stored as '').
    std::string value_literal(std::string_view table, std::string_view column, std::string_view value);

    // Shares another component's open connection (what copying the 8-byte
    // component reference did); the connection stays open while either uses it.
    void attach(const Database& other);

    // For the registry.
    std::shared_ptr<Connection> shared_connection() const { return connection_; }
    void attach_connection(std::shared_ptr<Connection> connection);

private:
    // Read for read-modify-write: SELECT ... FOR UPDATE on MariaDB/MySQL and
    // PostgreSQL; on SQLite the plain read inside the write transaction.
    // Must be called inside begin()/commit(); outside one it fails (returns a
    // record set that is not open, with last_error() set). Reached only
    // through RowLock (platform/db/row_lock.h), which only the lock routines
    // include: a row lock taken anywhere else would escape their lock order.
    RecordSet query_for_update(std::string_view statement);
    friend class RowLock;

    Connection* live(); // the connection, or nullptr with own_error_ set

    std::shared_ptr<Connection> connection_;
    std::string own_error_; // error of a failed open, before any connection exists
};

// ---- Statement capture -----------------------------------------------------
// While a StatementCapture lives, every statement that any component of the
// process sends to its driver is kept in it, in the system's form, in the
// order they ran (transaction control the driver does itself, such as the
// commit on a server, is not a statement here). Tests and benchmarks read
// from it which statements a command runs. One capture at a time; with none
// a statement costs one atomic load more.
class StatementCapture {
public:
    StatementCapture();
    ~StatementCapture();
    StatementCapture(const StatementCapture&) = delete;
    StatementCapture& operator=(const StatementCapture&) = delete;

    std::vector<std::string> statements() const;
    std::size_t count() const;
    void clear();

    // Used by the component.
    void add(std::string_view statement);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// ---- Commit faults (tests) -------------------------------------------------
// What a commit meets when the link to the server drops around it: what the
// tests of a posting whose commit failed make happen on any engine.
enum class CommitFault {
    none,
    // The link drops before COMMIT reaches the server: the server throws the
    // work away, and the commit fails with a lost link.
    lost_before,
    // The link drops after the server committed and before its answer came
    // back: the work is stored, and the commit fails with a lost link all the
    // same, as the client cannot tell the two apart.
    answer_lost,
};
// Asked at every commit sent on any connection of the process for the fault
// that commit meets; without a hook (an empty one puts it back) none.
using CommitFaultHook = std::function<CommitFault()>;
void set_commit_fault_hook(CommitFaultHook hook);

// ---- ConnectionHandle registry ----------------------------------------------
// A process-wide table of open connections. A ConnectionHandle is the
// decimal text of an id in it; a receiver attaches to the id and shares the
// open connection. An unknown id is refused, never dereferenced.

// Publishes the component's connection; returns its id as decimal text
// ("" when the component is not open). Publishing the same connection again
// returns the same id.
std::string publish_connection(const Database& database);
// Attaches `into` to the connection published under `handle`; false for an
// unknown, malformed or withdrawn id, or one whose connection has closed.
bool attach_connection(const std::string& handle, Database& into);
// Withdraws an id (the publishing window closes).
void withdraw_connection(const std::string& handle);

} // namespace platform::db
