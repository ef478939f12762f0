// What a screen saw of a stored document when it opened it, and the check a
// posting makes under its locks that nobody changed the document since: the
// one stamp of the sales library's document windows and of the till's held
// sales.
#pragma once

#include "common/documents/posting.h"

#include <map>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace common {

using platform::db::Database;

// The refusal of a posting whose document another user changed after the
// screen opened it: nothing is written, the screen must open it again.
inline constexpr const char* document_changed_message = "单据已被其他用户修改，请重新打开后再处理！";

// What a window saw of a stored document when it opened it (or stored it
// itself): every stored column of its header and of its lines. Any change
// stored since, whoever made it (a posting, a save, a delete, an approval
// or audit stamped on the header), changes it; the window reads it again
// after its own save. "" for a document that is not stored. The key column
// is the form's name followed by 单编号.
std::string document_stamp(Database& db, const std::string& form, const std::string& number);

// The stamp of a document from its header's row and its lines' rows, read
// with document_stamped_columns, however they were read (a posting reads
// them under its locks); "" without a header row.
std::string document_stamp_of(const std::vector<std::map<std::string, std::string>>& header,
                              const std::vector<std::map<std::string, std::string>>& lines);

// The columns a stamp reads of `table`: all of them ([ID] alone when the
// catalogue cannot tell, which still sees a document written anew).
std::vector<std::string> document_stamped_columns(Database& db, const std::string& table);

// A stored document read under its row locks inside a posting: its header
// rows (every column; none when it is gone) and its stamp as it stands now,
// which nobody changes until the posting ends. ok false when a lock failed
// (reported).
struct LockedDocument {
    bool ok = false;
    LockedRows header;
    std::string stamp;
};

// Locks the header and then the lines of the document (`rank` is its place
// in the lock order; the key column as for document_stamp).
LockedDocument lock_stamped_document(Database& db, LockRank rank, const std::string& form, const std::string& number);

} // namespace common
