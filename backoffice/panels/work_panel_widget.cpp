/*
 * Puts one work panel on screen and forwards its buttons to the work_panel routines. The
 * constructor names each widget from the panel's prefixes, sets the from date and lays the bar
 * above the list. Each slot passes the panel, the database, PanelState and the view's list to a
 * routine, then calls showState. showState copies the state's page flags and totals into the
 * buttons and labels. Enter in the keyword box starts a query just as 查询 does. Print and export
 * read the whole last query into a separate list model instead of the page on screen.
 */
#include "backoffice/panels/work_panel_widget.h"

#include "common/report_print.h"
#include "common/ui/list_export_window.h"
#include "common/ui/print_query_window.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/widget_parts.h"

#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace backoffice {

namespace {

using platform::ui::qt_text;

// Only year, month and day are copied; the other DateTime fields stay as its default construction
// leaves them.
common::DateTime from_qdate(const QDate& date) {
    common::DateTime value;
    value.year = date.year();
    value.month = date.month();
    value.day = date.day();
    return value;
}

// tip may be null, leaving the button without a tooltip; both texts are read as UTF-8.
QPushButton* make_button(QWidget* parent, const std::string& name, const char* caption, const char* tip) {
    QPushButton* button = platform::ui::make_button(parent, name, QString::fromUtf8(caption));
    if (tip) button->setToolTip(QString::fromUtf8(tip));
    return button;
}

} // namespace

// The first day of the current month, the same date the constructor puts in the from box.
common::DateTime WorkPanel::initial_from() {
    const QDate today = QDate::currentDate();
    return from_qdate(QDate(today.year(), today.month(), 1));
}

WorkPanel::WorkPanel(const PanelConstants& panel, platform::db::Database& db, QWidget* parent)
    : QWidget(parent), panel_(panel), db_(db) {
    const std::string& p = panel_.prefix;
    bar_ = new QFrame(this);
    bar_->setObjectName(qt_text(p + "底图片框1"));
    previous_ = make_button(bar_, p + "上一页", "上一页", nullptr);
    next_ = make_button(bar_, p + "下一页", "下一页", nullptr);
    const QDate today = QDate::currentDate();
    from_ = platform::ui::make_date_box(bar_, p + "日期框1");
    // Only the from box is set here; the to box keeps whatever make_date_box gives it.
    from_->setDate(QDate(today.year(), today.month(), 1));
    auto* between = platform::ui::make_label(bar_, QStringLiteral("至"), {}, p + "标签1");
    to_ = platform::ui::make_date_box(bar_, p + "日期框2");
    keyword_ = platform::ui::make_box(bar_, p + "关键字");
    // The filter routes Enter in this box to startQuery.
    keyword_->installEventFilter(this);
    query_ = make_button(bar_, p + "超级按钮1", "查询", "查询数据");
    export_ = make_button(bar_, p + "超级按钮2", "导出", "导出到EXCEL");
    print_ = make_button(bar_, p + "超级按钮3", "打印", "打印数据");
    totals_ = new QFrame(bar_);
    // The totals frame sits inside the bar but is named by totals_prefix, not prefix.
    totals_->setObjectName(qt_text(panel_.totals_prefix + "图片框1"));
    quantity_ = platform::ui::make_label(totals_, QStringLiteral("0.00"), {}, panel_.totals_prefix + "数量标签1");
    amount_ = platform::ui::make_label(totals_, QStringLiteral("0.00"), {}, panel_.totals_prefix + "金额标签1");
    auto* totals_layout = new QHBoxLayout(totals_);
    totals_layout->setContentsMargins(0, 0, 0, 0);
    totals_layout->addWidget(quantity_);
    totals_layout->addWidget(amount_);

    auto* bar_layout = new QHBoxLayout(bar_);
    bar_layout->setContentsMargins(4, 2, 12, 2);
    for (QWidget* w :
         std::initializer_list<QWidget*>{previous_, next_, from_, between, to_, keyword_, query_, export_, print_})
        bar_layout->addWidget(w);
    // The stretch pushes the totals frame to the bar's right end.
    bar_layout->addStretch(1);
    bar_layout->addWidget(totals_);

    view_ = new platform::ui::ListView(this);
    view_->setObjectName(qt_text(p + "框"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    // Stretch factor 1 gives the list all the height the bar does not need.
    layout->addWidget(view_, 1);

    connect(query_, &QPushButton::clicked, this, &WorkPanel::startQuery);
    connect(next_, &QPushButton::clicked, this, &WorkPanel::nextPage);
    connect(previous_, &QPushButton::clicked, this, &WorkPanel::previousPage);
    connect(export_, &QPushButton::clicked, this, &WorkPanel::exportList);
    connect(print_, &QPushButton::clicked, this, &WorkPanel::printList);
    // No query runs here, so the buttons start disabled and the labels at 0.00 until startQuery.
    showState();
}

PanelCriteria WorkPanel::criteria_from_boxes() const {
    PanelCriteria criteria;
    criteria.from = from_qdate(from_->date());
    criteria.to = from_qdate(to_->date());
    // toStdString converts the keyword to UTF-8.
    criteria.keyword = keyword_->text().toStdString();
    return criteria;
}

void WorkPanel::startQuery() {
    panel_query(db_, panel_, state_, list(), criteria_from_boxes());
    showState();
}

void WorkPanel::nextPage() {
    panel_next_page(db_, panel_, state_, list());
    showState();
}

void WorkPanel::previousPage() {
    panel_previous_page(db_, panel_, state_, list());
    showState();
}

void WorkPanel::printList() {
    // Nothing is printed when the page on screen is empty, whether no query ran or it found no
    // rows.
    if (list().row_count() == 0) return;
    // The report covers the whole query, every page of it, in the columns
    // as wide as they are on screen; reading thousands of rows takes a
    // while, under the busy sign.
    platform::ui::show_busy_window(print_);
    // printed_ is a member, refilled on each print.
    panel_whole_query(db_, panel_, state_, printed_);
    platform::ui::close_busy_popup();
    // Screen widths are copied only when both lists have the same number of columns; otherwise the
    // printed list keeps its own widths.
    if (printed_.column_count() == list().column_count())
        for (int c = 0; c < printed_.column_count(); ++c) printed_.set_column_width(c, list().column_width(c));
    common::open_print_query(panel_.print_title, panel_print_subtitle(panel_, state_), printed_,
                             common::PrintVariant::backoffice, window());
}

// Unlike print there is no empty check, so without a query the workbook gets the columns only.
void WorkPanel::exportList() {
    // The workbook holds the whole query, as the print does, not the page
    // on screen.
    platform::ui::ListModel whole;
    platform::ui::show_busy_window(export_);
    panel_whole_query(db_, panel_, state_, whole);
    platform::ui::close_busy_popup();
    common::export_panel_to_excel(db_, whole, window(), panel_.print_title);
}

// A blank total, from a hidden column, shows as an empty label.
void WorkPanel::showState() {
    previous_->setEnabled(state_.previous_enabled);
    next_->setEnabled(state_.next_enabled);
    quantity_->setText(qt_text(state_.total_quantity));
    amount_->setText(qt_text(state_.total_amount));
}

bool WorkPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the keyword box are examined; everything else goes on to QWidget's
    // filter.
    if (watched == keyword_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            startQuery();
            // Returning true consumes the key, so the box does not handle the Enter itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace backoffice
