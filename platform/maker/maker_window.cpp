/*
 * Provides what the maker's dialogs share: reading positional arguments, attaching to the caller's
 * connection, picking the parent window, showing messages and parsing a typed number. MakerForm
 * places widgets down a panel by advancing a running y position, top_. EntryDialog uses a
 * MakerForm to add its note, date, number and summary boxes in call order, then finish adds the
 * two buttons and lays out the skin. book checks the number, hands it to the subclass's enter,
 * always shows the returned message and closes only when enter reports success.
 */
#include "platform/maker/maker_window.h"

#include "platform/maker/maker_pickers.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/picture_button.h"

#include "platform/ui/qt_platform.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>

namespace platform::maker {

namespace {
// A line or date row advances top_ by row_height plus row_gap, that is 28 pixels.
constexpr int row_height = 22;
constexpr int row_gap = 6;
} // namespace

// A missing argument and an empty one both read as "", so callers cannot tell them apart.
std::string argument(const std::vector<std::string>& arguments, std::size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

// Argument 0 must name an open connection. On failure the error box is shown here with
// unknown_connection_message, and nullopt is returned.
std::optional<platform::db::Database> attach_caller(const std::vector<std::string>& arguments) {
    platform::db::Database db;
    if (!platform::db::attach_connection(argument(arguments, 0), db)) {
        platform::ui::prompter().message(unknown_connection_message, "错误", platform::ui::MessageIcon::Error, true);
        return std::nullopt;
    }
    return db;
}

// When no window is active, Qt returns null for both, and the dialog then opens with no parent.
QWidget* caller_window() {
    QWidget* owner = QApplication::activeModalWidget();
    return owner ? owner : QApplication::activeWindow();
}

// The box title and its icon switch together on `error`.
void tell(const std::string& text, bool error) {
    platform::ui::prompter().message(text, error ? "错误" : "提示",
                                     error ? platform::ui::MessageIcon::Error : platform::ui::MessageIcon::Information,
                                     true);
}

std::optional<double> typed_number(const std::string& text) { return platform::text::typed_number(text); }

// top_ is the y of the next row. Every widget is created with panel_ as its Qt parent, so the
// panel owns it.
MakerForm::MakerForm(QWidget* panel, int top, int width, int caption_width)
    : panel_(panel), top_(top), width_(width), caption_width_(caption_width) {}

// The caption is placed at the current top_ without advancing it, so the box created next shares
// its row.
QLabel* MakerForm::caption(const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text) + QStringLiteral("："), panel_);
    label->setGeometry(8, top_, caption_width_, row_height);
    return label;
}

// A note spans the form width less 8 pixels on each side and advances top_ by its own height plus
// the gap.
QLabel* MakerForm::note(const char* name, int height) {
    auto* label = new QLabel(panel_);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(8, top_, width_ - 16, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    top_ += height + row_gap;
    return label;
}

// The box starts right after the caption and fills the rest of the row. For example, a width of
// 300 and a caption width of 84 give a box at x 92 that is 200 pixels wide.
QLineEdit* MakerForm::line(const char* name, const char* text) {
    caption(text);
    auto* box = new QLineEdit(panel_);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(8 + caption_width_, top_, width_ - 16 - caption_width_, row_height);
    top_ += row_height + row_gap;
    return box;
}

QDateEdit* MakerForm::date(const char* name, const char* text) {
    caption(text);
    auto* box = new QDateEdit(panel_);
    box->setObjectName(QString::fromUtf8(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setGeometry(8 + caption_width_, top_, 140, row_height);
    top_ += row_height + row_gap;
    return box;
}

// Buttons are placed where the caller says and leave top_ unchanged. NoFocus keeps them from
// taking focus away from the boxes.
platform::ui::PictureButton* MakerForm::button(const char* name, const char* text, int left, int top) {
    auto* button = new platform::ui::PictureButton(QString::fromUtf8(text), panel_);
    button->setObjectName(QString::fromUtf8(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, top, 82, 24);
    return button;
}

// The form starts at y 8 and is 16 pixels narrower than the dialog, so a dialog 400 wide gives
// notes 368 wide.
EntryDialog::EntryDialog(const QString& title, int width, int height, QWidget* parent)
    : SkinnedDialog(parent, platform::ui::layout_skin(width, height, platform::ui::standard_skin_design())),
      width_(width), height_(height), form_(background(), 8, width - 16) {
    setTitle(title);
    resize(width, height);
}

QLabel* EntryDialog::addNote(const char* name, const std::string& text, int height) {
    QLabel* note = form_.note(name, height);
    note->setText(QString::fromStdString(text));
    return note;
}

// The date box defaults to today and is kept so that date() can read it.
QDateEdit* EntryDialog::addDate(const char* caption) {
    日期框 = form_.date("日期框", caption);
    日期框->setDate(QDate::currentDate());
    return 日期框;
}

// Only one number box is kept; a second call would replace the one that book reads.
QLineEdit* EntryDialog::addNumber(const char* name, const char* caption, const std::string& text,
                                  const char* not_a_number_text) {
    number_box_ = form_.line(name, caption);
    number_box_->setText(QString::fromStdString(text));
    not_a_number_text_ = not_a_number_text;
    return number_box_;
}

QLineEdit* EntryDialog::addSummary(const std::string& text) {
    摘要框 = form_.line("摘要框", "摘要");
    摘要框->setText(QString::fromStdString(text));
    return 摘要框;
}

// Must be called after all boxes are added. At a width of 400, OK sits at x 204 and Cancel at x
// 294, both 82 wide with 8 pixels between them, and both 74 pixels above the bottom.
void EntryDialog::finish() {
    确定按钮 = form_.button("确定按钮", "确定", width_ - 16 - 180, height_ - 74);
    connect(确定按钮, &platform::ui::PictureButton::clicked, this, [this] { book(); });
    取消按钮 = form_.button("取消按钮", "取消", width_ - 16 - 90, height_ - 74);
    connect(取消按钮, &platform::ui::PictureButton::clicked, this, &QDialog::reject);
    layoutSkin();
}

// Returns an empty string when no date box was added; summary() behaves the same way.
std::string EntryDialog::date() const {
    return 日期框 ? 日期框->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString() : std::string();
}

std::string EntryDialog::summary() const { return 摘要框 ? 摘要框->text().toStdString() : std::string(); }

// When the text does not parse, the subclass's own message is shown and the dialog stays open.
// Otherwise the message from enter is always shown, but the dialog is accepted only when enter
// reports the entry as booked.
void EntryDialog::book() {
    const std::optional<double> number = typed_number(number_box_ ? number_box_->text().toStdString() : "");
    if (!number) {
        tell(not_a_number_text_);
        return;
    }
    const auto [text, booked] = enter(*number);
    tell(text);
    if (booked) accept();
}

} // namespace platform::maker
