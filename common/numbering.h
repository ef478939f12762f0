// Document numbers: the form's numbering rule in setup_biaodan, role groups
// in setup_biaodan_z_js / setup_biaodan_z, the soft lock for locked
// requests, and the atomic advance of the serial.
#pragma once

#include "common/datetime.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }

namespace common {

using DocumentNumber = std::string;

// The number the form's next document would get (a preview). With
// `take_lock` the soft lock is taken first (one attempt_locked_number); when
// another account holds it the request gets no number: it never waits.
// Asking the person to wait and trying again is wait_for_locked_number's
// (common/number_retry.h).
DocumentNumber next_document_number(platform::db::Database& db, const std::string& form_name, bool take_lock = false);
// Advances the serial that next_document_number uses for the form and the
// current role by one, atomically; returns the serial that was reserved
// (the value before the advance), or nullopt when it could not be advanced.
std::optional<long long> advance_document_serial(platform::db::Database& db, const std::string& form_name);
std::string role_group_number(platform::db::Database& db, const std::string& form_name,
                              const std::optional<std::string>& role = std::nullopt);
// The group code as document numbers begin with it and serial rows use it:
// a final "." dropped; "" for no group ("." alone included).
std::string group_code(const std::string& group);
std::optional<DateTime> query_server_time(platform::db::Database& db, std::optional<int> kind = std::nullopt);
std::string read_group_serial(platform::db::Database& db, const std::string& business_name, const std::string& group);
// Advances the group's serial by one in one statement; false when the update
// failed (logged and shown by db_update).
bool next_group_serial(platform::db::Database& db, const std::string& business_name, const std::string& group);

// The number composed from its parts (group code, prefix, date flags,
// serial, digits) on the given date: the rule in one place, for tests and
// for writers that reserve a serial and then compose its number.
DocumentNumber compose_document_number(const std::string& group, const std::string& prefix, bool year, bool month,
                                       bool day, const std::string& serial, int digits, const DateTime& date);

// What a writer of a new document uses: advances the serial atomically and
// returns the number composed with the serial it reserved, so two machines
// never store the same number. nullopt when the serial could not be advanced.
std::optional<DocumentNumber> reserve_document_number(platform::db::Database& db, const std::string& form_name);

// The same for a writer that reports its own failures: `reported` tells
// whether the failure has already been logged and shown (a serial update that
// db_update refused), so that it is reported once.
struct NumberReservation {
    std::optional<DocumentNumber> number;
    bool reported = false;
};
[[nodiscard]] NumberReservation reserve_document_number_once(platform::db::Database& db, const std::string& form_name);

// The numbers of several forms that one writer stores together, each as
// reserve_document_number_once reserves it, in the order asked; a form asked
// n times gets n numbers, one after the other. Inside a transaction the
// forms numbered by their own serial (no role group) are locked with one
// read, in the order of their names whoever asks (so two such reservations
// never wait on each other in a ring), and advanced with one update, each by
// as many numbers as it was asked for: the serial rows are held for as few
// round trips as possible, however many documents of a form a posting
// writes. Outside one each is reserved on its own.
[[nodiscard]] std::vector<NumberReservation> reserve_document_numbers_once(platform::db::Database& db,
                                                                           const std::vector<std::string>& form_names);

// The group serial rows (setup_biaodan_z: a form and a group code) that new
// sales documents carry as their group serial, each advanced by one. Inside a
// transaction they are locked with one read sorted by form and group, the
// same order whoever asks, and advanced with one update, so that the serial
// rows every till shares are held for as few round trips as possible;
// outside one each is advanced on its own. Each value is the serial after
// its advance ("" for a pair without its row), in the order asked; none when
// a statement failed, `reported` when the failure was shown where it failed.
struct GroupSerials {
    std::optional<std::vector<std::string>> serials;
    bool reported = false;
};
[[nodiscard]] GroupSerials advance_group_serials(platform::db::Database& db,
                                                 const std::vector<std::pair<std::string, std::string>>& groups);

// Whether a reservation of the numbers of `forms` and of the group serials
// `groups` has group serial rows to lock and advance: when one of the forms
// numbers by a role group (its first number creates the row that the group
// serial then advances), or a row of the pairs exists, read without a lock;
// true when that read fails. Read ahead of the reservation's transaction, so
// that a shop without group serials never locks setup_biaodan_z and the
// serial rows every till shares are held for one round trip fewer.
[[nodiscard]] bool group_serials_in_use(platform::db::Database& db, const std::vector<std::string>& forms,
                                        const std::vector<std::pair<std::string, std::string>>& groups);

enum class NumberAttemptStatus {
    obtained, // the lock was free (or could not be checked) and the number was composed
    locked,   // another account took a number less than 4 seconds ago
    failed,   // the database could not be read: no number
};

struct NumberAttempt {
    NumberAttemptStatus status = NumberAttemptStatus::failed;
    DocumentNumber number; // set when obtained
};

// One request of a number with the soft lock: checks the lock by the
// server's clock, takes it when it is free and composes the number. A lock
// stamp or server time that cannot be read never counts as taken. It never
// waits: a caller that finds the lock taken asks the person and calls again.
NumberAttempt attempt_locked_number(platform::db::Database& db, const std::string& form_name);

} // namespace common
