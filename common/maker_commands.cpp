/*
 * Thin wrappers that hand the object picker and about box to the Prompter, each with the published
 * connection of `db`, and that split a picker reply into its parts.
 */
#include "common/maker_commands.h"

#include "common/data_access.h"
#include "platform/db/database.h"
#include "platform/ui/core/prompter.h"

namespace common {

std::string pick_object(platform::db::Database& db, const std::string& object_name,
                        const std::optional<std::string>& text2, const std::optional<std::string>& text3) {
    return platform::ui::prompter().pick(
        "选择对象", {platform::db::publish_connection(db), object_name, text2.value_or(""), text3.value_or("")});
}

long long split_picker_reply(const std::string& reply, std::string* part2, std::string* part3, std::string* part4) {
    return apply_picker_reply(reply, part2, part3, part4);
}

std::string smart_input_goods(const std::string& reply) {
    // Nothing chosen writes nothing: the number stays empty.
    std::string number;
    // The goods number is the reply's second part, so it goes to part2; the returned first part is
    // the row's [ID] and is ignored.
    split_picker_reply(reply, &number);
    return number;
}

void show_about_box(platform::db::Database& db, const std::string& text1, const std::string& text2) {
    platform::ui::prompter().pick("AboutUs", {platform::db::publish_connection(db), text1, text2});
}

} // namespace common
