/*
 * Loads and saves the till's settings, which are split between keys in the settings file at
 * sysset_path() and receipt items in system_info. It checks the drawer and customer-display
 * control codes before writing them, and changes the signed-in user's password. Loading puts
 * defaults in place of values that read as zero or are empty. Saving the POS settings stores the
 * database items through one posting first, and writes the file keys only after that succeeds.
 */
#include "till/admin/till_admin_settings.h"

#include "common/cipher.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/posting.h"
#include "common/messages.h"
#include "platform/files/ini_file.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "till/checkout/till_settings.h"

#include <utility>

namespace till {

namespace {

using platform::db::RecordSet;
using platform::ui::MessageIcon;

std::string read_key(const char* section, const char* key, const char* fallback) {
    return platform::files::ini_read(sysset_path(), section, key, fallback);
}
bool write_key(const char* section, const char* key, const std::string& value) {
    return platform::files::ini_write(sysset_path(), section, key, value);
}
// Any non-zero integer counts as ticked: "1" or "2" gives true, "0" gives false.
bool ticked(const std::string& value) { return platform::text::to_integer(value) != 0; }
std::string flag(bool on) { return on ? "1" : "0"; }

// One system_info item's 项目值, looked up by its 项目 name.
std::string info(Database& db, const char* item) {
    return common::db_read_field_eq(db, "system_info", "项目值", "项目", item);
}

// One item's value: the row updated when the item has one, else inserted.
bool put_item(Database& db, const std::string& item, const std::string& value) {
    const std::string where = common::sql_eq(db, "项目", item);
    // Each item has at most one row, so an existing row is updated rather than a second one
    // inserted.
    if (common::db_exists(db, "system_info", where))
        return common::db_update(db, "system_info", common::sql_assign(db, "system_info", {{"项目值", value}}), where);
    return common::db_insert(db, "system_info",
                             common::sql_values(db, "system_info", {{"项目值", value}, {"项目", item}}));
}

// The settings' system_info writes, in one transaction.
bool store_receipt_items(Database& db, const PosSettings& s) {
    // 打印换班小票 and 打印收银小票 are stored inverted: true is written as "0", matching load_till_settings,
    // where a stored 0 reads as true. 自动打开钱箱 is stored as is.
    const std::pair<const char*, std::string> items[] = {
        {"打印换班小票", s.打印换班小票 ? "0" : "1"},
        {"打印收银小票", s.打印收银小票 ? "0" : "1"},
        {"自动打开钱箱", s.自动打开钱箱 ? "1" : "0"},
        {"小票横打长度", s.小票横打长度},
        {"小票左边距", s.小票左边距},
        {"小票顶边距", s.小票顶边距},
        {"小票字体大小", s.小票字体大小},
        {"小票字体名称", s.小票字体名称},
        {"小票主标题", s.小票主标题},
        {"小票尾标一", s.小票尾标一},
        {"小票尾标二", s.小票尾标二},
        {"小票尾标三", s.小票尾标三},
    };
    common::Posting save;
    save.what = "收银设置";
    save.writes = [&] {
        // The first failed write returns false, so the posting sees the failure and the remaining
        // items are not attempted.
        for (const auto& [item, value] : items)
            if (!put_item(db, item, value)) return false;
        // The extra lines are replaced as a whole: every 小票其他信 row is deleted, then one row is
        // inserted per line in vector order, so a shortened list leaves no stale rows behind.
        if (!common::db_delete(db, "system_info", common::sql_eq(db, "项目", "小票其他信"))) return false;
        for (const std::string& line : s.小票其他信)
            if (!common::db_insert(db, "system_info",
                                   common::sql_values(db, "system_info", {{"项目值", line}, {"项目", "小票其他信"}})))
                return false;
        return true;
    };
    return common::run_posting(db, save);
}

} // namespace

// ---- POS settings ---------------------------------------------------------------

PosSettings load_till_settings(Database& db) {
    PosSettings s;
    s.comuputer = read_key("possale", "comuputer", "1");
    s.subheading = read_key("possale", "subheading", "");
    s.printchuku = ticked(read_key("possale", "printchuku", "0"));
    s.printtamode = ticked(read_key("possale", "printtamode", "0"));
    s.clearyinye = ticked(read_key("possale", "clearyinye", "0"));
    s.cleardaogou = ticked(read_key("possale", "cleardaogou", "0"));
    s.neinavsale = ticked(read_key("possale", "neinavsale", "0"));
    s.adminuser = read_key("possale", "adminuser", "管理员");

    const std::string width = info(db, "小票横打长度");
    // A width that reads as zero falls back to 32. The margins fall back to 0.00 and the font size
    // to 11 by the same rule, and an empty font name gives 宋体.
    s.小票横打长度 = platform::text::is_zero(platform::text::to_number(width)) ? "32" : width;
    const std::string left = info(db, "小票左边距");
    s.小票左边距 = platform::text::is_zero(platform::text::to_number(left)) ? "0.00" : left;
    const std::string top = info(db, "小票顶边距");
    s.小票顶边距 = platform::text::is_zero(platform::text::to_number(top)) ? "0.00" : top;
    // Receipt printing counts as on when the stored integer is 0; the drawer opens automatically
    // only when it is exactly 1.
    s.打印收银小票 = platform::text::to_integer(info(db, "打印收银小票")) == 0;
    s.自动打开钱箱 = platform::text::to_integer(info(db, "自动打开钱箱")) == 1;
    s.打印换班小票 = platform::text::to_integer(info(db, "打印换班小票")) == 0;
    s.小票主标题 = info(db, "小票主标题");
    s.小票尾标一 = info(db, "小票尾标一");
    s.小票尾标二 = info(db, "小票尾标二");
    s.小票尾标三 = info(db, "小票尾标三");
    const std::string size = info(db, "小票字体大小");
    s.小票字体大小 = platform::text::is_zero(platform::text::to_number(size)) ? "11" : size;
    const std::string name = info(db, "小票字体名称");
    s.小票字体名称 = name.empty() ? "宋体" : name;
    s.小票其他信 = load_receipt_extra_lines(db);
    return s;
}

std::vector<std::string> load_receipt_extra_lines(Database& db) {
    std::vector<std::string> lines;
    RecordSet records =
        db.query("select * from system_info where " + common::sql_eq(db, "项目", "小票其他信") + " order by [ID]");
    for (records.first(); !records.at_end(); records.next()) lines.push_back(records.text("项目值"));
    return lines;
}

bool save_till_settings(Database& db, const PosSettings& s) {
    // The database first: when it refuses, nothing of the old settings is
    // lost, the ini keys included.
    if (!store_receipt_items(db, s)) return false;
    // Each write_key is evaluated before the && ok, so every key is still attempted after an
    // earlier failure, and ok ends false if any write failed.
    bool ok = write_key("possale", "adminuser", s.adminuser);
    ok = write_key("possale", "comuputer", s.comuputer) && ok;
    ok = write_key("possale", "subheading", s.subheading) && ok;
    ok = write_key("possale", "printchuku", flag(s.printchuku)) && ok;
    ok = write_key("possale", "printtamode", flag(s.printtamode)) && ok;
    ok = write_key("possale", "cleardaogou", flag(s.cleardaogou)) && ok;
    ok = write_key("possale", "neinavsale", flag(s.neinavsale)) && ok;
    ok = write_key("possale", "clearyinye", flag(s.clearyinye)) && ok;
    // The receipt items are stored by now: the cashier must not take the
    // failure for a save that changed nothing.
    if (!ok) common::show_message(settings_file_unwritten_message, common::message_error, true);
    return ok;
}

// tag holds the 1-based position of the line being edited, or is empty for a new line. With three
// lines and tag "2", text replaces lines[1] and the tag is cleared; with tag "5" the text is
// dropped and the tag is still cleared. Empty text changes neither the lines nor the tag.
void put_receipt_extra_line(std::vector<std::string>& lines, const std::string& text, std::string& tag) {
    if (text.empty()) return;
    if (tag.empty()) {
        lines.push_back(text);
        return;
    }
    const long long position = platform::text::to_integer(tag);
    if (position >= 1 && position <= static_cast<long long>(lines.size()))
        lines[static_cast<std::size_t>(position - 1)] = text;
    tag.clear();
}

std::string reply_second_part(const std::string& reply) {
    // A blank reply, or one without '|', comes back unchanged.
    if (platform::text::trim(reply).empty() || reply.find('|') == std::string::npos) return reply;
    const std::size_t first = reply.find('|');
    const std::size_t second = reply.find('|', first + 1);
    // Takes the field between the first and second '|': "a|b|c" gives "b", and "a|b" gives "b"
    // because the field runs to the end.
    return reply.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// ---- drawer and display settings --------------------------------------------------

const std::vector<std::string>& device_port_names() {
    // The fixed list of port names offered for the drawer and the display, built once on first
    // use.
    static const std::vector<std::string> names = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                                   "COM6", "LPT1", "LPT2", "LPT3", "LPT4"};
    return names;
}

DeviceSettingsForm load_device_settings_window() {
    DeviceSettingsForm f;
    // A key missing from the file gets its default here; uscossowe counts as on only when it reads
    // exactly 1.
    f.casboport = read_key("vascasboin", "casboport", "");
    f.casboctra = read_key("vascasboin", "casboctra", "27");
    f.casboctrb = read_key("vascasboin", "casboctrb", "0");
    f.casboctrc = read_key("vascasboin", "casboctrc", "60");
    f.casboctrd = read_key("vascasboin", "casboctrd", "255");
    f.uscossowe = platform::text::to_integer(read_key("possale", "uscossowe", "0")) == 1;
    f.vascossport = read_key("vascossigin", "vascossport", "");
    f.vascretctrt = read_key("vascossigin", "vascretctrt", "12");
    f.vascossctra = read_key("vascossigin", "vascossctra", "27");
    f.vascossctrb = read_key("vascossigin", "vascossctrb", "81");
    f.vascossctrc = read_key("vascossigin", "vascossctrc", "65");
    f.vascossctrd = read_key("vascossigin", "vascossctrd", "13");
    return f;
}

std::optional<std::string> invalid_device_code(const DeviceSettingsForm& f) {
    // A code must trim to one to three decimal digits with a value of at most 255. " 27 " passes;
    // "256", "-1" and "" fail. A value typed_number cannot read becomes 256 and so fails.
    const auto valid = [](const std::string& text) {
        const std::string t = platform::text::trim(text);
        if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        return platform::text::typed_number(t).value_or(256) <= 255;
    };
    const std::pair<const char*, const std::string*> drawer[] = {{"钱箱字符参数一", &f.casboctra},
                                                                 {"钱箱字符参数二", &f.casboctrb},
                                                                 {"钱箱字符参数三", &f.casboctrc},
                                                                 {"钱箱字符参数四", &f.casboctrd}};
    // The first invalid label is returned, drawer codes before display codes.
    for (const auto& [label, value] : drawer)
        if (!valid(*value)) return std::string(label);
    // Display codes are checked only when the display is switched on.
    if (!f.uscossowe) return std::nullopt;
    const std::pair<const char*, const std::string*> display[] = {{"客显清零字符串", &f.vascretctrt},
                                                                  {"客显字符参数一", &f.vascossctra},
                                                                  {"客显字符参数二", &f.vascossctrb},
                                                                  {"客显字符参数三", &f.vascossctrc},
                                                                  {"客显字符参数四", &f.vascossctrd}};
    for (const auto& [label, value] : display)
        if (!valid(*value)) return std::string(label);
    return std::nullopt;
}

bool save_device_settings(const DeviceSettingsForm& f) {
    // Validation runs before any write, so a bad code or a missing display port leaves the file
    // untouched and returns false.
    if (const std::optional<std::string> bad = invalid_device_code(f)) {
        platform::ui::prompter().message(*bad + "必须是0到255之间的整数！", "提示", MessageIcon::Warning);
        return false;
    }
    // A display without a port can show nothing: every scan would stop on
    // the port the till cannot open.
    if (f.uscossowe && platform::text::trim(f.vascossport).empty()) {
        platform::ui::prompter().message(display_port_missing_message, "提示", MessageIcon::Warning);
        return false;
    }
    // Control codes are stored trimmed; port names are stored as entered.
    const auto code = [](const std::string& text) { return platform::text::trim(text); };
    // As in save_till_settings, every key is attempted, and ok records whether any write failed.
    bool ok = write_key("possale", "uscossowe", f.uscossowe ? "1" : "0");
    ok = write_key("vascasboin", "casboport", f.casboport) && ok;
    ok = write_key("vascasboin", "casboctra", code(f.casboctra)) && ok;
    ok = write_key("vascasboin", "casboctrb", code(f.casboctrb)) && ok;
    ok = write_key("vascasboin", "casboctrc", code(f.casboctrc)) && ok;
    ok = write_key("vascasboin", "casboctrd", code(f.casboctrd)) && ok;
    if (f.uscossowe) {
        ok = write_key("vascossigin", "vascossport", f.vascossport) && ok;
        ok = write_key("vascossigin", "vascretctrt", code(f.vascretctrt)) && ok;
        ok = write_key("vascossigin", "vascossctra", code(f.vascossctra)) && ok;
        ok = write_key("vascossigin", "vascossctrb", code(f.vascossctrb)) && ok;
        ok = write_key("vascossigin", "vascossctrc", code(f.vascossctrc)) && ok;
        ok = write_key("vascossigin", "vascossctrd", code(f.vascossctrd)) && ok;
    } else {
        // Removed, so that later reads fall back to the defaults.
        for (const char* key :
             {"vascossport", "vascretctrt", "vascossctra", "vascossctrb", "vascossctrc", "vascossctrd"})
            platform::files::ini_delete_key(sysset_path(), "vascossigin", key);
    }
    return ok;
}

// ---- password change ---------------------------------------------------------------

PasswordChange change_password(Database& db, const std::string& old_password, const std::string& new_password,
                               const std::string& repeated) {
    // Passes the signed-in user's name, read at call time, with the three entered passwords to
    // common::change_password and returns its result unchanged.
    return common::change_password(db, common::read_current_user(), old_password, new_password, repeated);
}

} // namespace till
