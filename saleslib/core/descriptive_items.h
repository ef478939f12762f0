// Descriptive items (xm) attached to records, and the item types whose
// names they are chosen from (setup_sz). Each routine reports what it did
// through the message boxes and answers whether the database changed; a
// success notice follows only a write that succeeded.
#pragma once

#include "common/datetime.h"

#include <string>

namespace platform::db { class Database; }

namespace saleslib {

inline constexpr const char* item_type_suffix = "描述项目";

// The type a typed name stands for: the name with "描述项目" appended when
// it does not end with it.
std::string item_type_name(const std::string& typed);

// Capital first letters of the pinyin of each Chinese character (GB2312
// level-1 characters, which are ordered by pinyin); ASCII characters are
// kept in capitals; other characters are left out.
std::string spelling_code(const std::string& text);

// The number of a new item: two letters of the type's and of the item's
// spelling code (when `with_letters`), then year, month, day, minute and
// second of `now`, then the sequence padded to five digits.
std::string item_number(const std::string& type, const std::string& item, int sequence, bool with_letters,
                        const common::DateTime& now = common::now_local());

// A new type with its item "默认项目"; refused when the type exists.
bool create_item_type(platform::db::Database& db, const std::string& typed);
// A new item of a type; refused without a type, for an empty name and for a
// name the type already has.
bool add_type_item(platform::db::Database& db, const std::string& type, const std::string& name, int sequence);
// Renames the item (and the descriptive items stored under the old name)
// in one transaction; refused for an empty name or a name the type already has.
bool rename_type_item(platform::db::Database& db, const std::string& type, const std::string& setup_row_id,
                      const std::string& old_name, const std::string& new_name, int sequence);
// Deletes the item and the descriptive items that use it, in one
// transaction; when records use it the user is asked first.
bool delete_type_item(platform::db::Database& db, const std::string& type, const std::string& name);

// Whether a descriptive item is a new row or an existing one edited.
enum class DescriptiveItemMode { create, edit };

// Stores a descriptive item: create inserts a row, edit updates the row `id`.
// An empty item name is refused ("输入内容有错误！").
bool save_descriptive_item(platform::db::Database& db, DescriptiveItemMode mode, const std::string& type,
                           const std::string& record_number, const std::string& id, const std::string& item,
                           const std::string& content);

inline constexpr const char* type_exists_text = "您所输入的项目类型已存在！";
inline constexpr const char* saved_text = "保存完毕！";
inline constexpr const char* choose_type_text = "请选择一个项目类型！";
inline constexpr const char* duplicate_item_text = "新增项目重名，添加失败！";
inline constexpr const char* duplicate_rename_text = "该项目名称已存在，修改失败！";
inline constexpr const char* delete_used_question =
    "已有描述项目使用此项目，删除后这些描述项目也将一并删除，是否继续？";
inline constexpr const char* bad_input_text = "输入内容有错误！";
inline constexpr const char* item_saved_text = "项目属性保存成功！";

} // namespace saleslib
