/*
 * Makes a chosen row write fail. install_write_faults creates the single-row counter table
 * fault_plan and, on each listed table, triggers that run before every insert, update and delete.
 * Each trigger adds one to written and aborts the statement once written equals fail_at.
 * PostgreSQL shares one trigger function, while MariaDB and SQLite repeat these steps in each
 * trigger's body. fail_write_at updates fault_plan, so it needs install_write_faults first.
 */
#include "tests/support/write_faults.h"

#include "tests/support/test_db.h"

namespace testsupport {

bool install_write_faults(platform::db::Database& db, const std::vector<std::string>& tables) {
    if (!db.execute("create table fault_plan ([written] INTEGER, [fail_at] INTEGER)")) return false;
    // fail_at 0 never fires: each trigger adds one before it compares, so written is at least 1
    // when checked.
    if (!db.execute("insert into fault_plan ([written],[fail_at]) values (0,0)")) return false;
    if (is_postgresql()) {
        // PostgreSQL triggers call a function; a BEFORE trigger hands back
        // the row it lets through (OLD for a delete).
        if (!db.execute("CREATE FUNCTION write_fault() RETURNS trigger AS $$ BEGIN"
                        " UPDATE fault_plan SET [written]=[written]+1;"
                        " IF (SELECT [written] FROM fault_plan)=(SELECT [fail_at] FROM fault_plan) THEN"
                        " RAISE EXCEPTION 'injected write failure'; END IF;"
                        " IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"))
            return false;
    }
    // One running number across all tables and events keeps the trigger names unique; two tables
    // make write_fault_1 to write_fault_6.
    int number = 0;
    for (const std::string& table : tables) {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            const std::string head =
                "CREATE TRIGGER write_fault_" + std::to_string(++number) + " BEFORE " + event + " ON [" + table + "]";
            std::string statement;
            switch (test_engine()) {
            case TestEngine::MariaDB:
                statement = head + " FOR EACH ROW BEGIN UPDATE fault_plan SET [written]=[written]+1;"
                                   " IF (SELECT [written] FROM fault_plan)=(SELECT [fail_at] FROM fault_plan) THEN"
                                   " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='injected write failure'; END IF; END";
                break;
            case TestEngine::PostgreSQL: statement = head + " FOR EACH ROW EXECUTE FUNCTION write_fault()"; break;
            case TestEngine::SQLite:
                statement = head + " BEGIN UPDATE fault_plan SET [written]=[written]+1;"
                                   " SELECT RAISE(ABORT, 'injected write failure') WHERE"
                                   " (SELECT [written] FROM fault_plan)=(SELECT [fail_at] FROM fault_plan); END";
                break;
            }
            if (!db.execute(statement)) return false;
        }
    }
    return true;
}

bool fail_write_at(platform::db::Database& db, int n) {
    // Both columns are set in one statement, so counting restarts just as the new target takes
    // effect; n counts rows across every watched table and event together.
    return db.execute("update fault_plan set [written]=0, [fail_at]=" + std::to_string(n));
}

} // namespace testsupport
