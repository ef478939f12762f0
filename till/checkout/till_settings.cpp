/*
 * Keeps the till's receipt and device settings in three file-scope records that the accessors hand
 * out by reference and the two loaders replace. The cash drawer and the customer display are
 * driven from those records. load_receipt_settings reads neinavsale from sysset.ini and the
 * receipt items from system_info, then always calls load_device_settings, so a receipt reload
 * refreshes the devices too. Until a load has run, the records hold their struct defaults, whose
 * enabling flags are 0, so the device calls do nothing.
 */
#include "till/checkout/till_settings.h"

#include "common/data_access.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/devices/devices.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/text/text.h"

#include <climits>

namespace till {

namespace {

// Written only by the loaders; the references that receipt_settings() and device_settings() return
// stay valid across reloads because these objects are assigned in place, though the values seen
// through them change.
ReceiptSettings current_receipt;
DeviceSettings current_devices;
int current_allow_negative_stock = 0;

// Clamps rather than wraps: a stored 3000000000 becomes INT_MAX (2147483647), and -3000000000
// becomes INT_MIN.
int to_int(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string sysset(const std::string& section, const std::string& key, const std::string& default_value) {
    return platform::files::ini_read(sysset_path(), section, key, default_value);
}

// A key missing from the file yields default_value, which is then parsed by the same to_integer
// rule as a stored text.
long long sysset_integer(const std::string& section, const std::string& key, const std::string& default_value) {
    return platform::text::to_integer(sysset(section, key, default_value));
}

// One system_info look-up per item: the [项目值] of the row whose [项目] equals the item.
std::string receipt_item(platform::db::Database& db, const std::string& item) {
    return common::db_read_field_eq(db, "system_info", "项目值", "项目", item);
}

int receipt_integer(platform::db::Database& db, const std::string& item) {
    return to_int(platform::text::to_integer(receipt_item(db, item)));
}

// A stored 0 and a missing item both read as 0 and so both fall back; for example, a width item of
// 0 turns into 32.
int or_default(int value, int replacement) { return value == 0 ? replacement : value; }

} // namespace

std::string sysset_path() { return platform::files::program_path("sysset.ini"); }

int sysset_int(const std::string& section, const std::string& key, const std::string& default_value) {
    return to_int(sysset_integer(section, key, default_value));
}

const ReceiptSettings& receipt_settings() { return current_receipt; }
const DeviceSettings& device_settings() { return current_devices; }
int allow_negative_stock() { return current_allow_negative_stock; }

void load_receipt_settings(platform::db::Database& db) {
    current_allow_negative_stock = sysset_int("possale", "neinavsale", "0");

    // Built in a local record and assigned whole at the end, so the current record never holds a
    // mix of old and new items.
    ReceiptSettings settings;
    settings.打印换班小票 = receipt_integer(db, "打印换班小票");
    settings.打印收银小票 = receipt_integer(db, "打印收银小票");
    settings.自动打开钱箱 = receipt_integer(db, "自动打开钱箱");
    settings.小票横打长度 = or_default(receipt_integer(db, "小票横打长度"), 32);
    // The margins keep any fraction and have no replacement value.
    settings.小票左边距 = platform::text::to_number(receipt_item(db, "小票左边距"));
    settings.小票顶边距 = platform::text::to_number(receipt_item(db, "小票顶边距"));
    settings.小票字体大小 = or_default(receipt_integer(db, "小票字体大小"), 11);
    settings.小票字体名称 = receipt_item(db, "小票字体名称");
    if (settings.小票字体名称.empty()) settings.小票字体名称 = "宋体";
    current_receipt = settings;

    load_device_settings();
}

void load_device_settings() {
    DeviceSettings settings;
    settings.uscossowe = sysset_int("possale", "uscossowe", "0");

    CashDrawerSettings& drawer = settings.cash_drawer;
    drawer.casboport = sysset("vascasboin", "casboport", "");
    // The codes stay long long and reach the port call without the int clamp that sysset_int
    // applies.
    drawer.casboctra = sysset_integer("vascasboin", "casboctra", "27");
    drawer.casboctrb = sysset_integer("vascasboin", "casboctrb", "0");
    drawer.casboctrc = sysset_integer("vascasboin", "casboctrc", "60");
    drawer.casboctrd = sysset_integer("vascasboin", "casboctrd", "255");

    CustomerDisplaySettings& display = settings.customer_display;
    display.vascossport = sysset("vascossigin", "vascossport", "");
    display.vascretctrt = sysset_integer("vascossigin", "vascretctrt", "12");
    display.vascossctra = sysset_integer("vascossigin", "vascossctra", "27");
    display.vascossctrb = sysset_integer("vascossigin", "vascossctrb", "81");
    display.vascossctrc = sysset_integer("vascossigin", "vascossctrc", "65");
    display.vascossctrd = sysset_integer("vascossigin", "vascossctrd", "13");

    current_devices = settings;
}

void open_cash_drawer() {
    // Any value but exactly 1, 2 included, leaves the drawer shut.
    if (current_receipt.自动打开钱箱 != 1) return;
    const CashDrawerSettings& drawer = current_devices.cash_drawer;
    // The device call yields an error text only on failure; an empty result means the codes went
    // out.
    if (auto error = platform::devices::open_cash_drawer_port(drawer.casboport, drawer.casboctra, drawer.casboctrb,
                                                              drawer.casboctrc, drawer.casboctrd))
        common::show_message(*error, common::message_error);
}

void send_to_customer_display(const std::string& text) {
    // As with the drawer, only exactly 1 enables the display, and a setting of 2 sends nothing.
    if (current_devices.uscossowe != 1) return;
    const CustomerDisplaySettings& display = current_devices.customer_display;
    if (auto error = platform::devices::send_to_customer_display_port(text, display.vascossport, display.vascretctrt,
                                                                      display.vascossctra, display.vascossctrb,
                                                                      display.vascossctrc, display.vascossctrd))
        common::show_message(*error, common::message_error);
}

} // namespace till
