/*
 * Shows a caller's list as a report table in a modal window, with buttons to print, export or open
 * the print settings. open_print_query copies the title and subtitle, and a pointer to the list,
 * into one static request. It builds the window on that request and shows it only if the window's
 * own database connection succeeded. The constructor lays out the widgets, then
 * on_print_query_created connects, loads the print template (or the built-in one), fills it from
 * the list and draws it with show_table. Print and export first check the operator's right on that
 * same connection.
 */
#include "common/ui/print_query_window.h"

#include "common/connection.h"
#include "common/messages.h"
#include "common/ui/list_export_window.h"
#include "common/ui/print_settings_dialog.h"
#include "common/ui/report_printer.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"

#include <algorithm>

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace common {

namespace {

using platform::ui::make_button;
using platform::ui::qt_text;

// One request shared by every call: each open_print_query overwrites it, and print_query_request
// reads back whatever was stored last.
PrintQueryRequest& request_store() {
    static PrintQueryRequest request;
    return request;
}

// The frame sits 2 px inside the 800 x 574 window on each side, hence 796 = 800 - 4 and 570 = 574
// - 4.
platform::ui::SkinGeometry print_query_design() {
    platform::ui::SkinGeometry design = platform::ui::standard_skin_design();
    design.frame = {2, 2, 796, 570};
    design = platform::ui::layout_skin(800, 574, design);
    return design;
}

} // namespace

PrintQueryWindow::PrintQueryWindow(const PrintQueryRequest& request, PrintVariant variant, QWidget* parent)
    : SkinnedDialog(parent, print_query_design()), request_(request), variant_(variant) {
    setObjectName(QStringLiteral("打印查询表"));
    setTitle(QStringLiteral("打印查询表"));
    resize(800, 574);
    QWidget* panel = background();

    title_label_ = platform::ui::make_label(panel, {}, QRect(8, 8, 300, 22), "标签1");
    QFont title_font = title_label_->font();
    title_font.setBold(true);
    title_font.setPointSize(12);
    title_label_->setFont(title_font);

    platform::ui::make_label(panel, QStringLiteral("纸张方向"), QRect(320, 10, 56, 20), "标签2");
    orientation_ = platform::ui::make_combo(panel, "纸张方向", QRect(378, 8, 70, 22), false);
    orientation_->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});

    settings_button_ = make_button(panel, "按钮4", QStringLiteral("打印设置(&S)"), QRect(456, 8, 80, 24));
    print_button_ = make_button(panel, "按钮3", QStringLiteral("打印(&P)"), QRect(540, 8, 80, 24));
    export_button_ = make_button(panel, "按钮2", QStringLiteral("导出(&O)"), QRect(624, 8, 80, 24));
    close_button_ = make_button(panel, "按钮1", QStringLiteral("关闭(&E)"), QRect(708, 8, 80, 24));

    table_panel_ = new QFrame(panel);
    table_panel_->setObjectName(QStringLiteral("表格底板"));
    table_panel_->setGeometry(0, 40, 794, 502);
    table_view_ = new QTableWidget(table_panel_);
    table_view_->setObjectName(QStringLiteral("模拟表格"));
    table_view_->setGeometry(0, 0, 794, 502);
    table_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_view_->verticalHeader()->setVisible(false);

    connect(settings_button_, &QPushButton::clicked, this, &PrintQueryWindow::open_print_settings);
    connect(print_button_, &QPushButton::clicked, this, &PrintQueryWindow::print_query_table);
    connect(export_button_, &QPushButton::clicked, this, &PrintQueryWindow::export_print_query);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);

    layoutSkin();
    // Runs last, so every widget it fills or reads already exists and has its geometry.
    on_print_query_created();
}

void PrintQueryWindow::on_print_query_created() {
    // The window's own connection failing closes the window, not the program.
    if (!connect_database(database_)) {
        show_print_message(variant_, connection_failed_text, message_error, true);
        // open_print_query checks this flag after construction and returns without showing the
        // window.
        connected_ = false;
        return;
    }
    title_label_->setText(qt_text(request_.title));
    // The orientation combo starts from the stored setting; the print uses whatever it shows at
    // print time.
    orientation_->setCurrentIndex(stored_orientation());

    // Filling the table from a long list takes a while in either program.
    platform::ui::show_busy_window(close_button_);
    // A template that cannot be read is reported; the report then prints
    // on the built-in layout, so the list is never lost.
    if (const std::optional<std::string> failure = load_print_template(table_, print_template_path)) {
        show_print_message(variant_, *failure, message_warning, true);
        // The built-in layout replaces whatever the failed load left in table_ before the list is
        // filled in.
        table_ = *parse_print_template(default_print_template());
    }
    // A request with no list fills the template from this empty model, so the title rows still
    // appear without data rows.
    static const platform::ui::ListModel no_rows;
    fill_print_template(request_.list ? *request_.list : no_rows, table_, request_.title, request_.subtitle);
    show_table();
    show_print_message(variant_, "");
    // The popup of this window itself, also where no message hooks are installed.
    platform::ui::close_busy_popup();
}

void PrintQueryWindow::show_table() {
    const int columns = table_.column_count();
    table_view_->clear();
    table_view_->setColumnCount(columns);
    table_view_->setRowCount(static_cast<int>(table_.rows.size()));
    table_view_->horizontalHeader()->setVisible(false);
    // The title rows span the columns the window shows when it opens, so
    // that they read centred over what is seen, not over a wide list's
    // columns far off to the right.
    const int room = table_view_->width() - 2 * table_view_->frameWidth();
    int spanned = 0, spanned_width = 0;
    for (int c = 0; c < columns; ++c) {
        // The print widths are in 0.1 mm; on screen a quarter of that in pixels.
        const int width = table_.column_widths[static_cast<std::size_t>(c)] / 4;
        table_view_->setColumnWidth(c, width);
        table_view_->setColumnHidden(c, width <= 0);
        // Columns join the span only while they run on unbroken from column 0 and their total fits
        // the room; the first column always joins. With room 790 and widths 300, 300, 300, the
        // first two join (600), the third would make 900, so spanned stays 2. Because spanned then
        // no longer equals c, no later column can join. Hidden columns add nothing.
        if (spanned == c && (spanned_width + std::max(width, 0) <= room || spanned_width == 0)) {
            spanned_width += std::max(width, 0);
            ++spanned;
        }
    }
    for (int r = 0; r < static_cast<int>(table_.rows.size()); ++r) {
        const ReportRow& row = table_.rows[static_cast<std::size_t>(r)];
        const bool spans = row.style == ReportRowStyle::title || row.style == ReportRowStyle::text;
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(qt_text(row.cells[static_cast<std::size_t>(c)]));
            // Title and header rows are bold; header rows are centred per cell but not spanned.
            if (row.style == ReportRowStyle::title || row.style == ReportRowStyle::header) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            if (spans || row.style == ReportRowStyle::header) item->setTextAlignment(Qt::AlignCenter);
            table_view_->setItem(r, c, item);
        }
        // A span over one column changes nothing, so it is set only for two or more.
        if (spans && spanned > 1) table_view_->setSpan(r, 0, 1, spanned);
    }
}

void PrintQueryWindow::print_query_table() {
    // The right is checked on the window's own connection, before any print dialog opens.
    if (!user_has_right(database_, "打印", variant_)) {
        show_print_message(variant_, "无打印权限，请咨询网络管理员！");
        return;
    }
    const ReportPrintOutcome outcome =
        print_with_settings(table_, orientation_->currentIndex(), request_.title, {}, this);
    // A preview is not a print, and a cancelled print dialog printed nothing.
    if (outcome.previewed || outcome.cancelled) return;
    // A print that became a file says where it is.
    if (outcome.printed)
        show_print_message(variant_, outcome.file_path.empty() ? std::string("表单打印成功！")
                                                               : "表单打印成功！\r\nPDF 文件：" + outcome.file_path);
    else show_print_message(variant_, "表单打印失败！错误：\r\n" + outcome.error);
}

void PrintQueryWindow::export_print_query() {
    if (!user_has_right(database_, "导出", variant_)) {
        show_print_message(variant_, "无导出权限，请咨询网络管理员！");
        return;
    }
    // The print-query window exports nothing for an empty list.
    if (!request_.list || request_.list->row_count() == 0) return;
    export_list_to_excel(*request_.list, variant_, this);
}

void PrintQueryWindow::open_print_settings() { run_print_settings_dialog(variant_, {}, this); }

void open_print_query(const std::string& title, const std::string& subtitle, const platform::ui::ListModel& list,
                      PrintVariant variant, QWidget* parent) {
    PrintQueryRequest& request = request_store();
    request.title = title;
    request.subtitle = subtitle;
    request.list = &list;
    request.source_kind = 1;
    // The constructor has already connected and filled the table; show_modal blocks until the
    // window closes, and the window is destroyed when this function returns.
    PrintQueryWindow window(request, variant, parent);
    if (!window.connected()) return;
    platform::ui::centre_on_screen(&window);
    platform::ui::show_modal(window);
}

const PrintQueryRequest& print_query_request() { return request_store(); }

void PrintQueryWindow::keyPressEvent(QKeyEvent* event) {
    // Only a bare Esc closes the window; Esc with a modifier, like every other key, goes to the
    // base dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        reject();
        return;
    }
    platform::ui::SkinnedDialog::keyPressEvent(event);
}

} // namespace common
