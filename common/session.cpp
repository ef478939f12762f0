#include "common/session.h"

#include "common/configuration.h"

#include "common/cipher.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/datetime.h"
#include "common/messages.h"
#include "common/numbering.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/end_program.h"

#include <arpa/inet.h>
#include <atomic>
#include <exception>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace common {

namespace {

using platform::db::Database;

// ---- machine identity ---------------------------------------------------------

bool is_loopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) || IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
    }
    return true;
}

// A link-local IPv6 address needs its interface to mean anything; it is no
// name for the machine.
bool usable(const sockaddr* address) {
    if (!address || is_loopback(address)) return false;
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr);
    }
    return address->sa_family == AF_INET;
}

std::string address_text(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = address->sa_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    if (!inet_ntop(address->sa_family, raw, text, sizeof text)) return {};
    return text;
}

std::string host_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// IPv4 before IPv6, each in the order the resolver gives: the address the
// host name stands for on a network of Windows tills was an IPv4 one.
std::string first_usable(const std::vector<const sockaddr*>& addresses) {
    for (int family : {AF_INET, AF_INET6})
        for (const sockaddr* address : addresses)
            if (address->sa_family == family && usable(address)) return address_text(address);
    return {};
}

std::string resolved_host_address() {
    const std::string name = host_name();
    if (name.empty()) return {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0) return {};
    std::vector<const sockaddr*> addresses;
    for (const addrinfo* entry = results; entry; entry = entry->ai_next) addresses.push_back(entry->ai_addr);
    std::string text = first_usable(addresses);
    freeaddrinfo(results);
    return text;
}

std::string interface_address() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return {};
    std::vector<const sockaddr*> addresses;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
        if (entry->ifa_addr && (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK))
            addresses.push_back(entry->ifa_addr);
    std::string text = first_usable(addresses);
    freeifaddrs(interfaces);
    return text;
}

std::string machine_id_file() {
    std::ifstream file("/etc/machine-id");
    std::string line;
    if (!file || !std::getline(file, line)) return {};
    return platform::text::trim(line);
}

// ---- the check ----------------------------------------------------------------

[[noreturn]] void refuse(const std::string& text) {
    show_message(text, message_info, false);
    platform::ui::end_program(platform::ui::exit_fatal);
}

// The server's clock as the enciphered last-seen text; empty when the clock
// cannot be read (nothing is then written: an unreadable stamp would make
// the account look abandoned to every other machine).
std::string enciphered_server_stamp(Database& db) {
    const std::optional<DateTime> now = query_server_time(db);
    if (!now) return {};
    return rc4_encrypt_hex(datetime_text(*now), text_cipher_key());
}

void refresh_last_seen(Database& db, const std::string& login) {
    const std::string stamp = enciphered_server_stamp(db);
    if (stamp.empty()) return;
    db_update(db, "system_password", sql_assign(db, "system_password", {{"上次获取时间", stamp}}),
              sql_eq(db, "登陆名", login));
}

void mark_online_here(Database& db, const std::string& login, const std::string& machine) {
    db_update(db, "system_user_zt", sql_assign(db, "system_user_zt", {{"是否在线", "Y"}, {"备注", machine}}),
              sql_eq(db, "帐号", login));
}

// The last statement failed: the database could not be read (the
// component clears its error on every statement that succeeds).
bool unreadable(const Database& db) { return !db.last_error().empty(); }

enum class Holder { Fresh, Stale, Unknown };

// Fresh while the holder's last-seen time is at most six minutes before the
// server's now. A stamp that is not a readable date-time counts as stale:
// the refresh only ever writes well-formed ones, so nobody is holding it.
// Unknown when the stamp itself could not be read. `seen` gets the holder's
// last-seen time as stored.
Holder holder_state(Database& db, const std::string& login, std::string& seen) {
    const std::string stored = db_read_field_where(db, "system_password", "上次获取时间", sql_eq(db, "登陆名", login));
    if (unreadable(db)) return Holder::Unknown;
    const std::optional<DateTime> last_seen = parse_datetime(rc4_decrypt_hex(stored, text_cipher_key()));
    if (!last_seen) return Holder::Stale;
    seen = datetime_text(*last_seen);
    const std::optional<DateTime> now = query_server_time(db);
    // Without the server's clock nothing shows that the holder has gone.
    if (!now) return unreadable(db) ? Holder::Unknown : Holder::Fresh;
    const double minutes = static_cast<double>(seconds_between(*last_seen, *now)) / 60.0;
    return platform::text::at_most_zero(minutes - session_fresh_minutes) ? Holder::Fresh : Holder::Stale;
}

// ---- the posting guard ----------------------------------------------------------

// Counted atomically: the sales library's postings hold a guard themselves,
// and a test runs two clerks' postings on two threads at once.
std::atomic<int> posting_depth = 0;
Database* deferred_heartbeat = nullptr;

void run_heartbeat_now(Database& db) {
    // Configuration the back office changed since (its stamp moved) is read again.
    refresh_configuration_if_changed(db);
    check_operator_session(db, read_current_user());
}

} // namespace

std::string machine_identity() {
    if (const char* setting = std::getenv("RETAIL_MACHINE_ID"); setting && *setting) return setting;
    if (std::string text = resolved_host_address(); !text.empty()) return text;
    if (std::string text = interface_address(); !text.empty()) return text;
    if (std::string text = machine_id_file(); !text.empty()) return text;
    return host_name();
}

bool check_operator_session(Database& db, const std::string& login) {
    const std::string key = text_cipher_key();

    // A read that fails says nothing about the account: nothing is decided
    // and nothing is written until a check that can read it.
    const std::string state = db_read_field_where(db, "system_password", "帐号状态", sql_eq(db, "登陆名", login));
    if (unreadable(db)) return false;
    if (state != "正常") refuse("对不起，您的帐号已被锁定，谢谢！");

    const std::string here = machine_identity();
    const std::string online = sql_eq(db, "帐号", login) + " and " + sql_eq(db, "是否在线", "Y");
    const bool held = db_exists(db, "system_user_zt", online);
    if (unreadable(db)) return false;
    if (held) {
        const std::string holder = rc4_decrypt_hex(db_read_field_where(db, "system_user_zt", "备注", online), key);
        if (unreadable(db)) return false;
        if (holder == here) {
            refresh_last_seen(db, login);
            return true;
        }
        std::string last_seen;
        const Holder seen = holder_state(db, login, last_seen);
        if (seen == Holder::Unknown) return false;
        // Where the account is in use and when that machine last checked
        // in, so the cashier can find it or see that it is about to lapse.
        // (When its session began is not stored.)
        if (seen == Holder::Fresh)
            refuse("对不起，您的帐号[" + login + "]已在线，不能重复登录，谢谢！\r\n登录位置：" + holder +
                   "\r\n最近在线时间：" + last_seen);
        refresh_last_seen(db, login);
        mark_online_here(db, login, rc4_encrypt_hex(here, key));
        return true;
    }

    refresh_last_seen(db, login);
    const std::string machine = rc4_encrypt_hex(here, key);
    if (db_exists(db, "system_user_zt", sql_eq(db, "帐号", login))) mark_online_here(db, login, machine);
    else if (!unreadable(db))
        db_insert(db, "system_user_zt",
                  sql_values(db, "system_user_zt", {{"帐号", login}, {"是否在线", "Y"}, {"备注", machine}}));
    return true;
}

void mark_offline_here(Database& db, const std::string& login) {
    if (login.empty()) return;
    const std::string online = sql_eq(db, "帐号", login) + " and " + sql_eq(db, "是否在线", "Y");
    const std::string stored = db_read_field_where(db, "system_user_zt", "备注", online);
    if (unreadable(db) || rc4_decrypt_hex(stored, text_cipher_key()) != machine_identity()) return;
    // Only this machine's own mark: another machine may have taken the
    // account over meanwhile.
    db_update(db, "system_user_zt", sql_assign(db, "system_user_zt", {{"是否在线", "N"}}),
              online + " and " + sql_eq(db, "备注", stored));
}

PostingGuard::PostingGuard() : uncaught_at_start_(std::uncaught_exceptions()) { ++posting_depth; }

PostingGuard::~PostingGuard() noexcept(false) {
    if (--posting_depth > 0 || !deferred_heartbeat) return;
    // Ending the program from here while an exception is on its way out
    // would terminate it instead; the check waits for the next chance.
    if (std::uncaught_exceptions() > uncaught_at_start_) return;
    Database* db = deferred_heartbeat;
    deferred_heartbeat = nullptr;
    run_heartbeat_now(*db);
}

bool posting_in_progress() { return posting_depth > 0; }

bool session_check_pending() { return deferred_heartbeat != nullptr; }

bool run_session_heartbeat(Database& db) {
    if (posting_depth > 0) {
        deferred_heartbeat = &db;
        return false;
    }
    deferred_heartbeat = nullptr;
    run_heartbeat_now(db);
    return true;
}

} // namespace common
