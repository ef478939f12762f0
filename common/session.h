// The operator session: one machine at a time per account, and no locked
// account at all. Machines never talk to each other; they coordinate through
// system_user_zt (who holds the account: [是否在线] 'Y' and the holder's
// machine identity in [备注]) and system_password.[上次获取时间] (the
// account's last-seen time on the database server's clock). Both stored
// values are hex-RC4 texts with the text-cipher key.
//
// The till and the back office run the same check at start-up and at every
// heartbeat (300000 ms): a machine whose holder has not been seen for more
// than six minutes loses the account to the next machine that asks.
#pragma once

#include <string>

namespace platform::db { class Database; }

namespace common {

// Minutes a holder's last-seen time stays fresh: another machine is refused
// while the age is at most this, and takes the account over after it.
inline constexpr double session_fresh_minutes = 6.0;
// The heartbeat's interval.
inline constexpr int session_heartbeat_interval_ms = 300000;

// The text that names this computer, the same in every program of the suite
// on one computer and never a loopback address: the setting RETAIL_MACHINE_ID
// when it is set; else the first non-loopback address the host name resolves
// to; else the first non-loopback address of an interface that is up; else
// the contents of /etc/machine-id; else the host name.
std::string machine_identity();

// Returns true when the account `login` may be used on this machine, after
// it has marked the account online here and refreshed its last-seen time. A
// locked account (any [帐号状态] but 正常, a missing account included) and an
// account held by another machine that was seen at most six minutes ago get
// their message and end the program with the fatal exit code (the second
// says where the account is signed in and when that machine was last seen). Returns false,
// having decided and written nothing, when the database could not be read
// (a lost connection is not a locked account).
bool check_operator_session(platform::db::Database& db, const std::string& login);

// A program that ends normally gives the account up: its online mark is
// cleared when this machine holds it (a mark another machine took over is
// left alone). Nothing is said when the database cannot be reached; the
// mark then lapses after six minutes as for a program that was killed.
void mark_offline_here(platform::db::Database& db, const std::string& login);

// ---- the heartbeat and the posting guard ------------------------------------
//
// A heartbeat that ends the program in the middle of a posting would leave
// half a sale behind, so a posting holds a PostingGuard for its whole run.
// A heartbeat that fires while one is held is not run then; it is run once,
// when the outermost guard is released. No threads are involved: the guard
// and the heartbeat both live on the user-interface thread.

class PostingGuard {
public:
    PostingGuard();
    // Runs the deferred heartbeat when this is the outermost guard, and may
    // therefore end the program. When the guard is left by an exception the
    // deferred check is kept for the next release or the next heartbeat.
    ~PostingGuard() noexcept(false);
    PostingGuard(const PostingGuard&) = delete;
    PostingGuard& operator=(const PostingGuard&) = delete;

private:
    int uncaught_at_start_;
};

bool posting_in_progress();
// True when a heartbeat is waiting for the posting to end.
bool session_check_pending();

// The heartbeat: runs check_operator_session for the signed-in operator
// (read_current_user) on `db` - now, or, while a posting is in progress,
// when the posting ends. `db` must live until then: it is the main window's
// own component. A check that cannot read the database is left to the next
// heartbeat: a database that went away never ends the program. Returns true
// when the check ran now.
bool run_session_heartbeat(platform::db::Database& db);

} // namespace common
