// 打印查询表, the print-query window: a title, a subtitle and a list handed
// over by the caller, filled into the report template and shown as a table;
// print (or preview), print settings, export to a workbook and close. The
// back office and the sales library share it; PrintVariant carries their
// differences (rights rule, messages, the please-wait window while filling).
#pragma once

#include "common/report_print.h"
#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"

#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

namespace platform::ui { class ListModel; }

namespace common {

// What open_print_query hands the window: private copies of the texts and
// the source list (1 = a list control, the only kind there is).
struct PrintQueryRequest {
    std::string title;
    std::string subtitle;
    const platform::ui::ListModel* list = nullptr;
    int source_kind = 1;
};

class PrintQueryWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    PrintQueryWindow(const PrintQueryRequest& request, PrintVariant variant, QWidget* parent = nullptr);

    // False when the window's connection failed (it said so): nothing to show.
    bool connected() const { return connected_; }
    const ReportTable& table() const { return table_; }
    platform::db::Database& database() { return database_; }

    // The buttons' routines.
    void print_query_table();
    void export_print_query();
    void open_print_settings();

protected:
    // Esc closes the window, as it closes the other windows.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void on_print_query_created();
    void show_table();

    PrintQueryRequest request_;
    PrintVariant variant_;
    bool connected_ = true;
    platform::db::Database database_;   // 外部数据库
    ReportTable table_;                 // 表
    QLabel* title_label_;               // 标签1
    QComboBox* orientation_;            // 纸张方向
    QPushButton* settings_button_;      // 按钮4
    QPushButton* print_button_;         // 按钮3
    QPushButton* export_button_;        // 按钮2
    QPushButton* close_button_;         // 按钮1
    QFrame* table_panel_;               // 表格底板
    QTableWidget* table_view_;          // 模拟表格
};

// Stores the request and shows the window modally; returns when it closes.
void open_print_query(const std::string& title, const std::string& subtitle, const platform::ui::ListModel& list,
                      PrintVariant variant = PrintVariant::backoffice, QWidget* parent = nullptr);
// The last request stored by open_print_query.
const PrintQueryRequest& print_query_request();

} // namespace common
