// Forms of the sales documents: the status of a stored document, what a
// window saw of it, and the number the next one would get.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform::db { class Database; }

namespace saleslib {

// [状态] of the document with this number in the form's header table
// (setup_biaodan [库], keyed by [索引]); "" when the form or the document
// does not exist.
std::string document_status(platform::db::Database& db, const std::string& form_name,
                            const std::string& document_number);

inline constexpr const char* locked_status = "已锁定";
inline constexpr const char* locked_notice = "该表单已被锁定！";

// What a window saw of a stored document when it opened it (or stored it
// itself): every stored column of its header and of its lines. Any change
// stored since, whoever made it (a posting, a save, a delete, an approval
// or audit stamped on the header), changes it; the window reads it again
// after its own save. "" for a document that is not stored. The key column
// is the form's name followed by 单编号.
std::string document_stamp(platform::db::Database& db, const std::string& form, const std::string& number);

// The stamp of a document from its header's row and its lines' rows, read
// with document_stamped_columns, however they were read (a posting reads
// them under its locks); "" without a header row.
std::string document_stamp_of(const std::vector<std::map<std::string, std::string>>& header,
                              const std::vector<std::map<std::string, std::string>>& lines);

// The columns a stamp reads of `table`: all of them ([ID] alone when the
// catalogue cannot tell, which still sees a document written anew).
std::vector<std::string> document_stamped_columns(platform::db::Database& db, const std::string& table);

// The number a new document of the form shows before its first save: the
// numbering rule that the save reserves under, without taking the lock or
// advancing the serial.
std::string preview_document_number(platform::db::Database& db, const std::string& form_name);

} // namespace saleslib
