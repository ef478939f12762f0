// The till's settings windows without their display: the POS settings
// POS设置 ([possale] keys of sysset.ini and the receipt items of
// system_info), the drawer and display settings 钱箱客显设置 ([vascasboin],
// [vascossigin] and [possale] uscossowe) and the password change 密码修改.
#pragma once

#include "common/password_change.h"

#include "platform/db/database.h"

#include <optional>
#include <string>
#include <vector>

namespace till {

using platform::db::Database;

// ---- POS settings -------------------------------------------------------------

struct PosSettings {
    std::string comuputer = "1";     // 收银机台号
    std::string 小票横打长度 = "32";
    std::string 小票左边距 = "0.00";
    std::string 小票顶边距 = "0.00";
    bool 打印收银小票 = true;        // stored "0" when ticked
    bool 自动打开钱箱 = false;       // stored "1" when ticked
    std::string 小票主标题;
    std::string subheading;
    std::string 小票尾标一, 小票尾标二, 小票尾标三;
    std::vector<std::string> 小票其他信;
    bool 打印换班小票 = true;        // stored "0" when ticked
    bool printchuku = false;
    bool printtamode = false;
    bool clearyinye = false;         // clears the clerk box 营业员 after a sale
    bool cleardaogou = false;        // clears the guide box 业务员 after a sale
    bool neinavsale = false;
    std::string adminuser = "管理员";
    std::string 小票字体大小 = "11";
    std::string 小票字体名称 = "宋体";
};

PosSettings load_till_settings(Database& db);
// The receipt items of system_info in one transaction (each item updated,
// or inserted when it has no row; the extra lines replaced whole), then the
// [possale] keys. False, with nothing changed, when a write failed.
// When the receipt items were stored but sysset.ini could not be written,
// settings_file_unwritten_message says so.
bool save_till_settings(Database& db, const PosSettings& settings);
inline constexpr const char* settings_file_unwritten_message =
    "小票设置已保存到数据库，但本机设置文件sysset.ini无法写入，其余设置未保存！";

// The extra receipt lines 小票其他信, in the stored order.
std::vector<std::string> load_receipt_extra_lines(Database& db);

// 加[F6]: nothing for an empty text; with an empty tag the text is a new
// line, else it replaces line tag-1 and the tag is cleared.
void put_receipt_extra_line(std::vector<std::string>& lines, const std::string& text, std::string& tag);

// The second "|"-part of a picker reply ("" when there is none); a reply
// without "|" comes back unchanged.
std::string reply_second_part(const std::string& reply);

// ---- drawer and display settings --------------------------------------------------

struct DeviceSettingsForm {
    std::string casboport;    // "" none
    std::string casboctra = "27", casboctrb = "0", casboctrc = "60", casboctrd = "255";
    bool uscossowe = false;
    std::string vascossport;
    std::string vascretctrt = "12";
    std::string vascossctra = "27", vascossctrb = "81", vascossctrc = "65", vascossctrd = "13";
};

// The port names the combos offer.
const std::vector<std::string>& device_port_names();
DeviceSettingsForm load_device_settings_window();
// A control code must be a whole number 0-255: the first one that is not
// is named in a message ("字符参数一必须是0到255之间的整数！" style), and
// nothing is written. The display is switched on only with its port
// (display_port_missing_message otherwise, nothing written). With the
// display off its keys are removed.
bool save_device_settings(const DeviceSettingsForm& form);
inline constexpr const char* display_port_missing_message = "请选择客户显示器的安装端口！";
// The label of the first code that is not a whole number 0-255, or nullopt.
std::optional<std::string> invalid_device_code(const DeviceSettingsForm& form);

// ---- password change --------------------------------------------------------------

using common::PasswordChange;

// common::change_password for the signed-in account.
PasswordChange change_password(Database& db, const std::string& old_password, const std::string& new_password,
                               const std::string& repeated);

} // namespace till
