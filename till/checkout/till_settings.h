// The till's receipt and device settings: program-wide, loaded when the main
// window opens and again after the settings windows close, each load
// replacing the records whole. The receipt items come from system_info
// ([项目] -> [项目值]); the device keys and neinavsale from sysset.ini.
#pragma once

#include <string>

namespace platform::db { class Database; }

namespace till {

struct ReceiptSettings {
    int 打印换班小票 = 0;        // 0 = print the shift hand-over slip
    int 打印收银小票 = 0;        // 0 = the payment window's receipt box starts ticked
    int 自动打开钱箱 = 0;        // 1 = the cash drawer may be opened
    int 小票横打长度 = 32;       // receipt and slip width in characters (0 or missing: 32)
    double 小票左边距 = 0;
    double 小票顶边距 = 0;
    int 小票字体大小 = 11;       // 0 or missing: 11
    std::string 小票字体名称 = "宋体";  // empty: 宋体
};

// [vascasboin]
struct CashDrawerSettings {
    std::string casboport;
    long long casboctra = 27;
    long long casboctrb = 0;
    long long casboctrc = 60;
    long long casboctrd = 255;
};

// [vascossigin]
struct CustomerDisplaySettings {
    std::string vascossport;
    long long vascretctrt = 12;   // clear code
    long long vascossctra = 27;
    long long vascossctrb = 81;
    long long vascossctrc = 65;
    long long vascossctrd = 13;
};

struct DeviceSettings {
    int uscossowe = 0;            // [possale]: 1 = a customer display is attached
    CashDrawerSettings cash_drawer;
    CustomerDisplaySettings customer_display;
};

// The program folder's sysset.ini, where the till keeps its own settings.
std::string sysset_path();
// A key of sysset.ini as an int: its integer part, clamped to int's range.
int sysset_int(const std::string& section, const std::string& key, const std::string& default_value);

const ReceiptSettings& receipt_settings();
const DeviceSettings& device_settings();
// [possale] neinavsale: non-zero lets goods entry offer stock rows at or
// below zero.
int allow_negative_stock();

// Reads neinavsale and the eight receipt items from `db`, applies the
// replacements for 0 or empty, then load_device_settings().
void load_receipt_settings(platform::db::Database& db);
// Reads [possale] uscossowe and the [vascasboin] / [vascossigin] keys of
// sysset.ini (integers cut to their integer part; missing keys: defaults).
void load_device_settings();

// Only when 自动打开钱箱 is 1: sends the four drawer codes to the drawer's
// port. A device error is shown once (error box) and the till goes on.
void open_cash_drawer();
// Only when uscossowe is 1: shows `text` on the customer display. A device
// error is shown once (error box) and the till goes on.
void send_to_customer_display(const std::string& text);

} // namespace till
