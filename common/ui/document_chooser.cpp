/*
 * Opens the sales-document chooser and hands back the chosen document. choose_sales_document puts
 * the form name in chooser_request() and clears chooser_result() before it builds the window,
 * because the constructor's load reads the form name from there. The constructor lays out every
 * widget at fixed design coordinates with the warehouse row hidden, then runs load: connect, check
 * rights, read the form, show the warehouse row if the form offers one, set the columns and list
 * the documents. Key presses on the keyword box, list and date boxes are routed through
 * eventFilter, and a successful choose writes chooser_result() and accepts.
 */
#include "common/ui/document_chooser.h"

#include "common/connection.h"
#include "common/messages.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/text/text.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "platform/ui/qt_platform.h"
#include "platform/ui/widget_parts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace common {

namespace {

// Used both when sysset.ini gives no usable value and when the number lies outside 0..0xFFFFFF.
constexpr int default_window_colour = 6316128;   // the till's grey

// Passed to the SkinnedDialog base before any member exists, so it can only use the class's static
// design size.
platform::ui::SkinGeometry window_skin() {
    return platform::ui::layout_skin(DocumentChooser::design_width, DocumentChooser::design_height,
                                     platform::ui::standard_skin_design());
}

// The list's place: below the search row, or below the warehouse row when
// the form offers one.
const QRect list_place(8, 64, 636, 249);
// 24 px lower and 24 px shorter than list_place, so the list's bottom edge stays at 313 either way
// (64+249, 88+225), just above the key help label at y 320.
const QRect list_place_with_warehouse(8, 88, 636, 225);

QDate to_qdate(const DateTime& value) { return QDate(value.year, value.month, value.day); }

// Only the date fields are set; every other DateTime field keeps its default.
DateTime from_qdate(const QDate& date) {
    DateTime value;
    value.year = date.year();
    value.month = date.month();
    value.day = date.day();
    return value;
}

// A date box showing today by the program's clock.
QDateEdit* make_today_box(QWidget* parent, const char* name, const QRect& geometry) {
    QDateEdit* box = platform::ui::make_date_box(parent, name, geometry);
    box->setDate(to_qdate(now_local()));
    return box;
}

platform::ui::PictureButton* make_picture_button(QWidget* parent, const char* name, const QString& caption,
                                                 const QRect& geometry) {
    auto* button = new platform::ui::PictureButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(geometry);
    return button;
}

bool is_enter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

// The number is packed with red in the low byte, then green, then blue: 255 gives pure red and
// 16711680 gives pure blue. Only all-digit text of at most 8 characters is parsed, so a sign or
// inner space falls back to the grey. The range check then rejects an in-length value such as
// 99999999.
QColor chooser_window_colour() {
    const std::string text = platform::text::trim(
        platform::files::ini_read(platform::files::program_path("sysset.ini"), "possale", "inface", ""));
    long long rgb = default_window_colour;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 8)
        rgb = platform::text::to_integer(text);
    if (rgb < 0 || rgb > 0xFFFFFF) rgb = default_window_colour;
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

// load runs last, after every widget exists and the skin is laid out, because it may reject at
// once or fill and resize the list.
DocumentChooser::DocumentChooser(QWidget* parent) : SkinnedDialog(parent, window_skin()) {
    setTitle(QStringLiteral("选择销售"));
    resize(design_width, design_height);
    setWindowColour(chooser_window_colour());
    QWidget* panel = background();

    表头标签 = platform::ui::make_label(panel, QStringLiteral("选择销售"), QRect(8, 6, 400, 22), "表头标签");
    QFont bold = 表头标签->font();
    bold.setBold(true);
    表头标签->setFont(bold);

    日期框1 = make_today_box(panel, "日期框1", QRect(8, 34, 110, 22));
    标签1 = platform::ui::make_label(panel, QStringLiteral("至"), QRect(122, 34, 16, 22), "标签1");
    日期框2 = make_today_box(panel, "日期框2", QRect(140, 34, 110, 22));
    编辑框1 = new QLineEdit(panel);
    编辑框1->setObjectName(QStringLiteral("编辑框1"));
    编辑框1->setGeometry(258, 34, 162, 22);
    销售业务按钮1 = make_picture_button(panel, "销售业务按钮1", QStringLiteral("查询[F2]"), QRect(428, 34, 106, 22));
    销售业务按钮2 = make_picture_button(panel, "销售业务按钮2", QStringLiteral("确定[Enter]"), QRect(538, 34, 106, 22));

    标签2 = platform::ui::make_label(panel, QStringLiteral("分仓"), QRect(8, 62, 36, 22), "标签2");
    分仓 = new QComboBox(panel);
    分仓->setObjectName(QStringLiteral("分仓"));
    分仓->setGeometry(46, 62, 180, 22);
    标签2->hide();
    分仓->hide();

    超级列表框1 = new platform::ui::ListView(panel);
    超级列表框1->setObjectName(QStringLiteral("超级列表框1"));
    超级列表框1->setGeometry(list_place);

    标签3 = platform::ui::make_label(panel, QStringLiteral("关键字[F5];日期1[F6]|日期2[F7]|左右箭头修改日期"),
                                     QRect(8, 320, 636, 20), "标签3");

    connect(销售业务按钮1, &platform::ui::PictureButton::clicked, this, [this] { reload(); });
    connect(销售业务按钮2, &platform::ui::PictureButton::clicked, this, [this] { choose(true); });
    connect(超级列表框1, &platform::ui::ListView::doubleClicked, this, [this] { choose(false); });
    // Only these four widgets get key handling. The buttons and the warehouse combo keep their
    // own.
    for (QWidget* box : std::initializer_list<QWidget*>{编辑框1, 超级列表框1, 日期框1, 日期框2})
        box->installEventFilter(this);

    layoutSkin();
    platform::ui::centre_on_screen(this);
    load();
}

// Each failed step sets refused_ before reject(), so choose_sales_document never shows a window
// that has already closed.
void DocumentChooser::load() {
    if (!connect_window_database(db_)) {
        refused_ = true;
        reject();
        return;
    }
    form_name_ = chooser_request();
    if (!check_document_right(db_, form_name_, right_open)) {
        refused_ = true;
        reject();
        return;
    }

    form_ = read_document_form(db_, form_name_);
    if (form_.offers_warehouse()) {
        fill_pick_list_combo(db_, warehouses_, form_.warehouse_list_type);
        分仓->clear();
        for (const PickListItem& item : warehouses_)
            分仓->addItem(QString::fromStdString(item.text), QVariant::fromValue<qlonglong>(item.id));
        标签2->show();
        分仓->show();
        超级列表框1->setGeometry(list_place_with_warehouse);
        // Starts with no warehouse chosen, so the first reload passes an empty warehouse text.
        分仓->setCurrentIndex(-1);
    }

    const QString caption = QStringLiteral("选择") + QString::fromStdString(form_name_);
    setTitle(caption);
    表头标签->setText(caption);

    set_document_list_columns(db_, 超级列表框1->list(), form_name_);
    reload();
}

void DocumentChooser::reload() {
    DocumentQuery query;
    query.from = from_qdate(日期框1->date());
    query.to = from_qdate(日期框2->date());
    query.keyword = 编辑框1->text().toStdString();
    // isVisibleTo rather than isVisible, because the first reload runs inside the constructor
    // before the dialog is shown. Without the combo the query's warehouse stays unset.
    if (分仓->isVisibleTo(this)) query.warehouse = 分仓->currentText().toStdString();
    load_document_list(db_, 超级列表框1->list(), form_name_, query);
    focusList();
}

// With rows, the first one is selected so Enter chooses it. With none, focus goes to the keyword
// box for another search.
void DocumentChooser::focusList() {
    platform::ui::ListModel& list = 超级列表框1->list();
    if (list.row_count() > 0) {
        超级列表框1->setFocus();
        list.set_current_row(0);
    } else {
        编辑框1->setFocus();
    }
}

// On no reply the result stays unchanged and the window stays open.
void DocumentChooser::choose(bool from_button) {
    if (std::optional<std::string> reply = choose_listed_document(db_, 超级列表框1->list(), form_name_, from_button)) {
        chooser_result() = *reply;
        accept();
    }
}

// Handled keys return true so the watched widget does not act on them too. In the keyword box
// Enter searches, and in the list Enter chooses as a non-button choice. Date boxes leave Enter and
// the arrows to QDateEdit.
bool DocumentChooser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return SkinnedDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == 编辑框1) {
        if (is_enter(key) || key == Qt::Key_F2) reload();
        else if (key == Qt::Key_F6) 日期框1->setFocus();
        else if (key == Qt::Key_F7) 日期框2->setFocus();
        else return SkinnedDialog::eventFilter(watched, event);
        return true;
    }
    if (watched == 超级列表框1) {
        if (is_enter(key)) choose(false);
        else if (key == Qt::Key_F2) reload();
        else if (key == Qt::Key_F5) 编辑框1->setFocus();
        else if (key == Qt::Key_F6) 日期框1->setFocus();
        else if (key == Qt::Key_F7) 日期框2->setFocus();
        else return SkinnedDialog::eventFilter(watched, event);
        return true;
    }
    if (watched == 日期框1 || watched == 日期框2) {
        if (key == Qt::Key_F2) reload();
        else if (key == Qt::Key_F5) 编辑框1->setFocus();
        else return SkinnedDialog::eventFilter(watched, event);
        return true;
    }
    return SkinnedDialog::eventFilter(watched, event);
}

// A failed attach returns "" without building the window. A refused or cancelled window also
// yields "", because the result was cleared first.
std::string choose_sales_document(const std::string& connection_handle, const std::string& form_name) {
    chooser_request() = form_name;
    chooser_result().clear();
    platform::db::Database caller;
    if (!platform::db::attach_connection(connection_handle, caller)) {
        show_message("连接数据库服务器失败，请与管理员联系！", message_error);
        return {};
    }
    DocumentChooser window;
    if (!window.refused()) platform::ui::show_modal(window);
    return chooser_result();
}

} // namespace common
