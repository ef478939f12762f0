/*
 * Shows and prints the signed-in cashier's sales between two date-and-time points. The constructor
 * lays out a from group (日期1 with hour, minute and second boxes 时间1 时间2 时间3), a to group (日期2 with
 * 时间6 时间5 时间4), the list and the totals. query reads both groups into a CashierQuery; showDetails
 * and showSummary pass it to the shared queries, which fill grid_ and return the totals.
 * summary_mode_ records which of the two ran last, so printReport can name the printed kind. A
 * time box carries a "tag" property of "Y" while it has focus, and that tag tells the spinners
 * which box to step.
 */
#include "till/admin/ui/cashier_details_window.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/text/text.h"
#include "platform/ui/list_view.h"
#include "platform/ui/qt_platform.h"
#include "till/admin/ui/admin_parts.h"
#include "till/checkout/receipt.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <array>

#include <QDateEdit>
#include <QKeyEvent>
#include <QSpinBox>

namespace till {

namespace {

using namespace admin_ui;

// Two digits with a leading zero: 7 gives "07".
QString two(int value) { return QString::asprintf("%02d", value); }

// The date comes from the date box and the time from three boxes, each read as a whole number by
// to_integer.
common::DateTime at(const QDate& date, const QLineEdit* h, const QLineEdit* m, const QLineEdit* s) {
    common::DateTime value;
    value.year = date.year();
    value.month = date.month();
    value.day = date.day();
    value.hour = static_cast<int>(platform::text::to_integer(h->text().toStdString()));
    value.minute = static_cast<int>(platform::text::to_integer(m->text().toStdString()));
    value.second = static_cast<int>(platform::text::to_integer(s->text().toStdString()));
    return value;
}

QDateEdit* date_box(QWidget* parent, const char* name, const QRect& geometry) {
    auto* made = new QDateEdit(parent);
    made->setObjectName(QString::fromUtf8(name));
    made->setGeometry(geometry);
    made->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    made->setCalendarPopup(true);
    made->setDate(QDate::currentDate());
    return made;
}

// The kind of a time box: 1 hours, 2 minutes, 3 seconds.
int kind_of(const QString& name) {
    // The from group runs 时间1 时间2 时间3 and the to group runs 时间6 时间5 时间4, both as hour, minute,
    // second. Any other name counts as seconds, which covers 时间3 and 时间4.
    if (name == QStringLiteral("时间1") || name == QStringLiteral("时间6")) return 1;
    if (name == QStringLiteral("时间2") || name == QStringLiteral("时间5")) return 2;
    return 3;
}

} // namespace

CashierDetailsWindow::CashierDetailsWindow(SaleScreen& screen, platform::db::Database& db, ReceiptDevices& printer,
                                           QWidget* parent)
    : SkinnedDialog(parent), screen_(screen), printer_(printer) {
    db_.attach(db);
    // Tall enough for the buttons below the note inside the skin's frame.
    dress(*this, QStringLiteral("收银明细"), 640, 500);
    QWidget* panel = background();
    const QString login = QString::fromStdString(common::read_current_user());
    const QString caption = QStringLiteral("打印当前收银员[") + login + QStringLiteral("]的销售明细");
    收银明细标签7 = label(panel, caption, QRect(8, 6, 600, 22), "收银明细标签7");
    // The same caption, with the login in it, also becomes the window title.
    setTitle(caption);

    日期1 = date_box(panel, "日期1", QRect(8, 34, 110, 22));
    时间1 = box(panel, "时间1", QRect(122, 34, 28, 22));
    时间2 = box(panel, "时间2", QRect(154, 34, 28, 22));
    时间3 = box(panel, "时间3", QRect(186, 34, 28, 22));
    调节器1 = new QSpinBox(panel);
    调节器1->setObjectName(QStringLiteral("调节器1"));
    调节器1->setGeometry(216, 34, 18, 22);
    label(panel, QStringLiteral("至"), QRect(240, 34, 16, 22));
    日期2 = date_box(panel, "日期2", QRect(258, 34, 110, 22));
    时间6 = box(panel, "时间6", QRect(372, 34, 28, 22));
    时间5 = box(panel, "时间5", QRect(404, 34, 28, 22));
    时间4 = box(panel, "时间4", QRect(436, 34, 28, 22));
    调节器2 = new QSpinBox(panel);
    调节器2->setObjectName(QStringLiteral("调节器2"));
    调节器2->setGeometry(466, 34, 18, 22);
    // The spinners are only step buttons. The wide range keeps a click from stopping at a limit,
    // and because they take no focus, a click leaves the edited time box focused, so its "Y" tag
    // survives for stepGroup.
    for (QSpinBox* spin : {调节器1, 调节器2}) {
        spin->setRange(-1000000, 1000000);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        spin->setFocusPolicy(Qt::NoFocus);
    }

    框 = new platform::ui::ListView(panel, platform::ui::ListView::Look::Report);
    框->setObjectName(QStringLiteral("框"));
    框->setGeometry(8, 64, 624, 320);
    框->setListModel(&grid_);
    set_cashier_grid_columns(grid_);

    label(panel, QStringLiteral("数量合计："), QRect(8, 390, 80, 22));
    收银明细标签5 = label(panel, QStringLiteral("0.00"), QRect(88, 390, 100, 22), "收银明细标签5");
    label(panel, QStringLiteral("金额合计："), QRect(200, 390, 80, 22));
    收银明细标签3 = label(panel, QStringLiteral("0.00"), QRect(280, 390, 100, 22), "收银明细标签3");
    label(panel, QStringLiteral("说明：查询的商品总金额包括抹零金额"), QRect(8, 414, 400, 20));

    明细按钮 = button(panel, "明细按钮", QStringLiteral("明细[F2]"), QRect(8, 440, 100, 24));
    汇总按钮 = button(panel, "汇总按钮", QStringLiteral("汇总[F3]"), QRect(116, 440, 100, 24));
    打印按钮 = button(panel, "打印按钮", QStringLiteral("打印[F4]"), QRect(224, 440, 100, 24));
    退出按钮 = button(panel, "退出按钮", QStringLiteral("退出[Esc]"), QRect(332, 440, 100, 24));
    connect(明细按钮, &platform::ui::PictureButton::clicked, this, [this] { showDetails(); });
    connect(汇总按钮, &platform::ui::PictureButton::clicked, this, [this] { showSummary(); });
    connect(打印按钮, &platform::ui::PictureButton::clicked, this, [this] { printReport(); });
    connect(退出按钮, &platform::ui::PictureButton::clicked, this, [this] { reject(); });
    // The direction comes from the change since the last value seen: 5 to 6 steps up, 6 to 5 steps
    // down.
    connect(调节器1, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
        stepGroup(1, value > spin1_ ? 1 : -1);
        spin1_ = value;
    });
    connect(调节器2, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
        stepGroup(2, value > spin2_ ? 1 : -1);
        spin2_ = value;
    });

    // The day so far: from 00:00:00 to now, so F2 at once lists today's sales.
    const common::DateTime now = common::now_local();
    for (QLineEdit* start : {时间1, 时间2, 时间3}) start->setText(QStringLiteral("00"));
    时间6->setText(two(now.hour));
    时间5->setText(two(now.minute));
    时间4->setText(two(now.second));
    for (QLineEdit* t : {时间1, 时间2, 时间3, 时间4, 时间5, 时间6}) {
        // Two characters, matching the two-digit values two() writes; the filter gives each box
        // its focus tagging and its arrow keys.
        t->setMaxLength(2);
        t->installEventFilter(this);
    }
    // The date boxes and the list get the filter too, so the window's function keys also work from
    // them.
    for (QWidget* w : std::initializer_list<QWidget*>{日期1, 日期2, 框}) w->installEventFilter(this);
    layoutSkin();
    platform::ui::centre_on_screen(this);
}

CashierQuery CashierDetailsWindow::query() const {
    CashierQuery q;
    q.login = common::read_current_user();
    q.from = at(日期1->date(), 时间1, 时间2, 时间3);
    q.to = at(日期2->date(), 时间6, 时间5, 时间4);
    return q;
}

void CashierDetailsWindow::showTotals(const CashierTotals& totals) {
    收银明细标签5->setText(QString::fromStdString(platform::text::money_text(totals.quantity)));
    收银明细标签3->setText(QString::fromStdString(platform::text::money_text(totals.amount)));
}

void CashierDetailsWindow::showDetails() {
    summary_mode_ = false;
    // Summary mode is cleared first, so a later print is titled 销售明细; show_cashier_details fills
    // grid_, and its totals go to the labels.
    showTotals(show_cashier_details(db_, grid_, query()));
}

void CashierDetailsWindow::showSummary() {
    summary_mode_ = true;
    showTotals(show_cashier_summary(db_, grid_, query()));
}

void CashierDetailsWindow::printReport() {
    // Nothing is printed while the list is empty, so a query that was never run prints no empty
    // report.
    if (grid_.row_count() == 0) return;
    const ReceiptSettings& settings = receipt_settings();
    CashierReport report;
    report.width = settings.小票横打长度;
    report.kind = summary_mode_ ? "汇总明细" : "销售明细";
    const CashierQuery q = query();
    // The range shows the time boxes' raw text rather than the parsed values, joined as date h:m:s
    // - date h:m:s, with each side in box order hour, minute, second.
    report.range = common::date_text(q.from) + " " + 时间1->text().toStdString() + ":" + 时间2->text().toStdString() +
                   ":" + 时间3->text().toStdString() + " - " + common::date_text(q.to) + " " +
                   时间6->text().toStdString() + ":" + 时间5->text().toStdString() + ":" + 时间4->text().toStdString();
    // The main title comes from the 小票主标题 row of system_info, and the subheading comes from the
    // [possale] section of sysset.ini.
    report.title = common::db_read_field_eq(db_, "system_info", "项目值", "项目", "小票主标题");
    report.subheading =
        platform::files::ini_read(platform::files::program_path("sysset.ini"), "possale", "subheading", "");
    report.operator_number = screen_.operator_number;
    report.cashier_name = common::read_current_user();
    report.till_number = screen_.till_number;
    report.printed_at = common::now_local();
    report.font_name = settings.小票字体名称;
    report.font_size = settings.小票字体大小;
    platform::print::TextDocument document = cashier_report_document(report, grid_);
    // The margins are set on the built document, from the same receipt settings that give the
    // width and the font.
    document.left_margin_mm = settings.小票左边距;
    document.top_margin_mm = settings.小票顶边距;
    printer_.print_receipt(document);
}

void CashierDetailsWindow::stepGroup(int group, int step) {
    // An array, not an initializer_list: the list chosen by ?: would die with its statement.
    const std::array<QLineEdit*, 3> members =
        group == 1 ? std::array<QLineEdit*, 3>{时间1, 时间2, 时间3} : std::array<QLineEdit*, 3>{时间4, 时间5, 时间6};
    for (QLineEdit* t : members) {
        // Only a box tagged "Y", the focused one, is stepped; when focus is outside the group,
        // nothing changes. Example: with 时间2 focused and 调节器1 clicked up, step_time_field gets its
        // text, +1 and kind 2 for minutes.
        if (t->property("tag").toString() != QStringLiteral("Y")) continue;
        t->setText(QString::fromStdString(step_time_field(t->text().toStdString(), step, kind_of(t->objectName()))));
    }
}

// Shared by every watched widget: Esc closes, F2 to F4 run the buttons' actions, and F8 and F9
// jump to the from and to dates. Any other key is left to the base class.
bool CashierDetailsWindow::windowKey(int key) {
    switch (key) {
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_F2: showDetails(); return true;
    case Qt::Key_F3: showSummary(); return true;
    case Qt::Key_F4: printReport(); return true;
    case Qt::Key_F8: 日期1->setFocus(); return true;
    case Qt::Key_F9: 日期2->setFocus(); return true;
    default: return false;
    }
}

bool CashierDetailsWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* time = qobject_cast<QLineEdit*>(watched);
    const bool is_time =
        time && kind_of(time->objectName()) >= 1 && time->objectName().startsWith(QStringLiteral("时间"));
    if (is_time && event->type() == QEvent::FocusIn) {
        // Focus-in marks the box as the one the spinners step and selects its text, so typing
        // replaces both digits.
        time->setProperty("tag", QStringLiteral("Y"));
        time->selectAll();
    } else if (is_time && event->type() == QEvent::FocusOut) {
        // Focus-out clears the mark, so a spinner never steps a box the user has left.
        time->setProperty("tag", QString());
    }
    // Focus events and all other non-key events go on to the base class after the tagging above.
    if (event->type() != QEvent::KeyPress) return SkinnedDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (is_time) {
        const int kind = kind_of(time->objectName());
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Up adds one and Down takes one, in the unit of the box's kind.
            time->setText(
                QString::fromStdString(step_time_field(time->text().toStdString(), key == Qt::Key_Up ? 1 : -1, kind)));
            return true;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const QString name = time->objectName();
            const bool right = key == Qt::Key_Right;
            QWidget* next = nullptr;
            // Left and Right move round a ring: from group 日期1 时间1 时间2 时间3, then to group 日期2 时间6
            // 时间5 时间4, and back to 日期1. The final else is 时间4.
            if (name == QStringLiteral("时间1")) next = right ? static_cast<QWidget*>(时间2) : 日期1;
            else if (name == QStringLiteral("时间2")) next = right ? 时间3 : 时间1;
            else if (name == QStringLiteral("时间3")) next = right ? static_cast<QWidget*>(日期2) : 时间2;
            else if (name == QStringLiteral("时间6")) next = right ? static_cast<QWidget*>(时间5) : 日期2;
            else if (name == QStringLiteral("时间5")) next = right ? 时间4 : 时间6;
            else next = right ? static_cast<QWidget*>(日期1) : 时间5;
            next->setFocus();
            return true;
        }
    }
    // Keys a time box does not use fall to the window keys, which work from any watched widget.
    if (windowKey(key)) return true;
    return SkinnedDialog::eventFilter(watched, event);
}

} // namespace till
