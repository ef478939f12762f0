// The maker's commands that every program calls with a database component
// of its own: the object picker, the reading of a picker's reply and the
// about box. They go through the Prompter seam, so tests answer them.
#pragma once

#include <optional>
#include <string>

namespace platform::db { class Database; }

namespace common {

// The object picker 选择对象 with the ConnectionHandle of `db`, the object name
// (商品, 规格, 客户, 会员, 联系人, 业务员, 员工) and the two texts (empty when
// omitted). The reply is a picker reply; empty when nothing was chosen.
std::string pick_object(platform::db::Database& db, const std::string& object_name,
                        const std::optional<std::string>& text2 = std::nullopt,
                        const std::optional<std::string>& text3 = std::nullopt);

// A picker reply split into its parts: 0 when nothing was chosen (an empty
// reply, "0|||", or a first character "0" or "-"), and then nothing is
// written; otherwise each given out-text whose part the reply has receives
// it, and part 1 comes back as an integer.
long long split_picker_reply(const std::string& reply, std::string* part2 = nullptr, std::string* part3 = nullptr,
                             std::string* part4 = nullptr);

// The goods a 智能输入 reply ("[ID]|商品编号|商品名称|单位", the goods row's
// [ID] first) names: its second part, the goods number; "" when nothing was
// chosen. The first part is the row's [ID], never a goods number.
std::string smart_input_goods(const std::string& reply);

// The about box AboutUs with the ConnectionHandle of `db` and the two texts.
void show_about_box(platform::db::Database& db, const std::string& text1, const std::string& text2);

} // namespace common
