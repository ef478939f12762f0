/*
 * Keeps item types and their named items in setup_sz and the descriptive items of records in xm.
 * spelling_code turns text into pinyin initials through gb2312_initial, and item_number joins
 * those initials with a time stamp. free_item_number moves to later sequences until the type has
 * no row with that number. The routines check input and duplicates, showing message boxes, before
 * they write. Rename and delete send their xm and setup_sz writes through one common::Posting, so
 * the two writes land together.
 */
#include "saleslib/core/descriptive_items.h"

#include "common/data_access.h"
#include "common/documents/posting.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

#include <cstdio>

namespace saleslib {

namespace {

using common::sql_eq;
using platform::db::Database;

bool ends_with(const std::string& text, const std::string& tail) {
    // False when the tail is longer than the text, so compare never starts before the first
    // character.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// First code of each letter's range in GB2312 level 1 (ordered by pinyin).
char gb2312_initial(unsigned code) {
    static const struct {
        unsigned first;
        char letter;
    } ranges[] = {{0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
                  {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
                  {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
                  {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'}};
    // Codes outside the table's span answer 0, and spelling_code then drops the character.
    if (code < 0xB0A1 || code > 0xD7F9) return 0;
    char letter = 0;
    // Keeps the last range whose first code is at or below the code, so the table must stay in
    // ascending order.
    for (const auto& range : ranges)
        if (code >= range.first) letter = range.letter;
    return letter;
}

bool type_has_item(Database& db, const std::string& type, const std::string& name) {
    return common::db_exists(db, "setup_sz", sql_eq(db, "类型", type) + " and " + sql_eq(db, "项目", name));
}

// A number no row of the type holds yet.
std::string free_item_number(Database& db, const std::string& type, const std::string& item, int sequence,
                             bool with_letters) {
    std::string number = item_number(type, item, sequence, with_letters);
    // Tries sequence, sequence + 1 and so on, up to 99 further numbers. If every one is taken, the
    // last number is returned without another check. Each item_number call reads the clock again
    // through its default argument.
    for (int attempt = 1;
         attempt < 100 &&
         common::db_exists(db, "setup_sz", sql_eq(db, "类型", type) + " and " + sql_eq(db, "项目编号", number));
         ++attempt)
        number = item_number(type, item, sequence + attempt, with_letters);
    return number;
}

bool insert_item(Database& db, const std::string& type, const std::string& name, const std::string& number) {
    // 五笔 is always stored empty, and 拼音 is worked out from the name so that the two stay in step.
    return common::db_insert(
        db, "setup_sz",
        common::sql_values(
            db, "setup_sz",
            {{"类型", type}, {"项目", name}, {"拼音", spelling_code(name)}, {"五笔", ""}, {"项目编号", number}}));
}

} // namespace

std::string item_type_name(const std::string& typed) {
    // "颜色" becomes "颜色描述项目", while a name that already ends in the suffix is kept as it is.
    return ends_with(typed, item_type_suffix) ? typed : typed + item_type_suffix;
}

std::string spelling_code(const std::string& text) {
    // Works on GBK bytes, so each Chinese character becomes a two-byte pair whose code the range
    // table can place.
    const std::string gbk = platform::text::utf8_to_gbk(text);
    std::string code;
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
            continue;
        }
        // A lead byte with no trail byte ends the scan instead of reading past the end of the
        // string.
        if (i + 1 >= gbk.size()) break;
        const unsigned pair = (static_cast<unsigned>(c) << 8) | static_cast<unsigned char>(gbk[i + 1]);
        ++i;
        if (const char letter = gb2312_initial(pair)) code += letter;
    }
    return code;
}

std::string item_number(const std::string& type, const std::string& item, int sequence, bool with_letters,
                        const common::DateTime& now) {
    std::string number;
    if (with_letters) {
        // substr takes at most two letters, so a shorter code adds only what it has.
        if (!platform::text::trim(type).empty()) number += spelling_code(type).substr(0, 2);
        if (!platform::text::trim(item).empty()) number += spelling_code(item).substr(0, 2);
    }
    char stamp[32];
    // A sequence of 7 gives "00007". A sequence above 99999 takes more digits and makes the number
    // longer.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%05d", now.year, now.month, now.day, now.minute, now.second,
                  sequence);
    return number + stamp;
}

bool create_item_type(Database& db, const std::string& typed) {
    // A whitespace-only name is refused before the suffix is added, so it cannot become a type
    // made of the suffix alone.
    if (platform::text::trim(typed).empty()) {
        common::show_message(choose_type_text);
        return false;
    }
    const std::string type = item_type_name(typed);
    // Checks the suffixed name, so "颜色" and "颜色描述项目" count as the same type.
    if (common::db_exists(db, "setup_sz", sql_eq(db, "类型", type))) {
        common::show_message(type_exists_text);
        return false;
    }
    if (!insert_item(db, type, "默认项目", free_item_number(db, type, "默认项目", 1, false))) return false;
    common::show_message(saved_text);
    return true;
}

bool add_type_item(Database& db, const std::string& type, const std::string& name, int sequence) {
    if (type.empty()) {
        common::show_message(choose_type_text);
        return false;
    }
    // An empty name fails without a message.
    if (name.empty()) return false;
    if (type_has_item(db, type, name)) {
        common::show_message(duplicate_item_text);
        return false;
    }
    return insert_item(db, type, name, free_item_number(db, type, name, sequence, true));
}

bool rename_type_item(Database& db, const std::string& type, const std::string& setup_row_id,
                      const std::string& old_name, const std::string& new_name, int sequence) {
    if (setup_row_id.empty()) {
        common::show_message(choose_type_text);
        return false;
    }
    // An empty or unchanged name returns false without a message and writes nothing.
    if (new_name.empty() || new_name == old_name) return false;
    if (type_has_item(db, type, new_name)) {
        common::show_message(duplicate_rename_text);
        return false;
    }
    const std::string stored_number =
        common::db_read_field_where(db, "setup_sz", "项目编号", sql_eq(db, "ID", setup_row_id));
    std::vector<std::pair<std::string, std::string>> assignments = {
        {"类型", type}, {"项目", new_name}, {"拼音", spelling_code(new_name)}, {"五笔", ""}};
    // Only a row with no number gets one; an existing number is kept through the rename.
    if (platform::text::trim(stored_number).empty())
        assignments.push_back({"项目编号", free_item_number(db, type, new_name, sequence, false)});

    // The items that use the name and the type's row change together; a
    // failed write's SQL-error dialog shows after the rollback, never while
    // the rows stay locked.
    common::Posting posting;
    posting.what = "描述项目修改";
    // && stops at the first failed update, so setup_sz is not written when the xm update fails.
    posting.writes = [&] {
        return common::db_update(db, "xm", common::sql_assign(db, "xm", {{"项目", new_name}}),
                                 sql_eq(db, "项目类型", type) + " and " + sql_eq(db, "项目", old_name)) &&
               common::db_update(db, "setup_sz", common::sql_assign(db, "setup_sz", assignments),
                                 sql_eq(db, "ID", setup_row_id));
    };
    return common::run_posting(db, posting);
}

bool delete_type_item(Database& db, const std::string& type, const std::string& name) {
    if (name.empty()) {
        common::show_message(choose_type_text);
        return false;
    }
    const std::string used = sql_eq(db, "项目类型", type) + " and " + sql_eq(db, "项目", name);
    // The question is asked only when xm rows use the item; an unused item is deleted without
    // asking.
    if (common::db_exists(db, "xm", used) && !common::confirm_ok_cancel(&db, delete_used_question)) return false;
    common::Posting posting;
    posting.what = "描述项目删除";
    posting.writes = [&] {
        return common::db_delete(db, "setup_sz", sql_eq(db, "类型", type) + " and " + sql_eq(db, "项目", name)) &&
               common::db_delete(db, "xm", used);
    };
    return common::run_posting(db, posting);
}

bool save_descriptive_item(Database& db, DescriptiveItemMode mode, const std::string& type,
                           const std::string& record_number, const std::string& id, const std::string& item,
                           const std::string& content) {
    if (item.empty()) {
        common::show_message(bad_input_text);
        return false;
    }
    bool written = false;
    // Create ignores id. Edit changes only 项目 and 项目内容 of row id and leaves the stored type and
    // record number alone.
    if (mode == DescriptiveItemMode::create) {
        written = common::db_insert(
            db, "xm",
            common::sql_values(
                db, "xm", {{"项目类型", type}, {"项目", item}, {"索引编号", record_number}, {"项目内容", content}}));
    } else {
        written = common::db_update(db, "xm", common::sql_assign(db, "xm", {{"项目", item}, {"项目内容", content}}),
                                    sql_eq(db, "ID", id));
    }
    // The notice follows only a write that succeeded; a failed write shows nothing here.
    if (written) common::show_message(item_saved_text);
    return written;
}

} // namespace saleslib
