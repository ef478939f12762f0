// One transaction guard for every posting: it begins a transaction on the
// connection, or joins the one the caller already runs there; commit() ends
// a transaction it began (a joined one is the caller's to end); and its
// destructor rolls back a transaction it began and did not commit, so every
// early return of a posting leaves nothing behind.
#pragma once

namespace platform::db {

class Database;

class [[nodiscard]] Transaction {
public:
    // Begins, unless the connection already runs a transaction (then joins
    // it). active() tells whether either happened.
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True when the transaction began or was joined; false when begin() failed
    // (the driver's diagnostic is in the connection's last_error()).
    [[nodiscard]] bool active() const { return active_; }
    // True when this guard began the transaction (and so ends it).
    [[nodiscard]] bool owns() const { return owns_; }

    // Commits a transaction this guard began; a joined one is left to the
    // caller and counts as committed here. False when the commit failed
    // (the diagnostic stays in last_error(); the destructor rolls back) or
    // the guard is not active.
    [[nodiscard]] bool commit();
    // Rolls back now a transaction this guard began; a joined one is left
    // to the caller, who rolls back after the failure it is told of.
    void rollback();

private:
    Database& db_;
    bool active_ = false;
    bool owns_ = false;
    bool done_ = false;
};

} // namespace platform::db
