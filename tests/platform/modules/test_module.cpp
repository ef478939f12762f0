// A module library for the tests: it declares two entries and exports a
// third it does not declare, and a menu of the two whose group starts on
// the undeclared one. Each entry attaches to the caller's connection
// and writes what it was called with into list_log, so a test sees through
// its own connection that the call arrived and the connection was shared.
// 测试窗口 also opens a modal window and writes its row after the window
// closed.
#include "platform/db/database.h"
#include "platform/modules/module_entry.h"

#include <QDialog>
#include <QWidget>

#include <string>

namespace {

void record(const char* connection, const std::string& item, const std::string& content) {
    platform::db::Database db;
    if (!platform::db::attach_connection(connection, db)) return;
    db.execute("insert into list_log ([业务对象],[业务项目],[业务内容]) values ('测试模块'," + db.literal(item) + "," +
               db.literal(content) + ")");
}

} // namespace

extern "C" {

RETAIL_MODULE_EXPORT const char* const* retail_module_entries(void) {
    static const char* const names[] = {"测试窗口", "记录调用", nullptr};
    return names;
}

RETAIL_MODULE_EXPORT const retail_module_menu_item* retail_module_menu(void) {
    static const retail_module_menu_item items[] = {{"测试窗口", "打开测试窗口", 0},
                                                    {"未声明入口", "未声明", 1},
                                                    {"记录调用", "记录一次调用", 0},
                                                    {nullptr, nullptr, 0}};
    return items;
}

RETAIL_MODULE_EXPORT intptr_t 记录调用(intptr_t window, const char* connection, const char* text3, const char* text4) {
    record(connection, "记录调用", std::string(text3) + "|" + text4 + "|" + (window ? "window" : "no window"));
    return 7;
}

RETAIL_MODULE_EXPORT intptr_t 测试窗口(intptr_t window, const char* connection, const char* text3, const char* text4) {
    QDialog dialog(reinterpret_cast<QWidget*>(window));
    dialog.setObjectName(QStringLiteral("测试模块窗口"));
    dialog.setWindowTitle(QString::fromUtf8(text3));
    dialog.exec();
    record(connection, "测试窗口", "closed");
    return 0;
}

RETAIL_MODULE_EXPORT intptr_t 未声明入口(intptr_t, const char* connection, const char*, const char*) {
    record(connection, "未声明入口", "ran");
    return 0;
}

} // extern "C"
