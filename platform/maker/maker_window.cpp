#include "platform/maker/maker_window.h"

#include "platform/maker/maker_pickers.h"
#include "platform/text/text.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/picture_button.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

#include <cerrno>
#include <cstdlib>

namespace platform::maker {

namespace {
constexpr int row_height = 22;
constexpr int row_gap = 6;
} // namespace

std::string argument(const std::vector<std::string>& arguments, std::size_t index) {
    return index < arguments.size() ? arguments[index] : std::string();
}

std::optional<platform::db::Database> attach_caller(const std::vector<std::string>& arguments) {
    platform::db::Database db;
    if (!platform::db::attach_connection(argument(arguments, 0), db)) {
        platform::ui::prompter().message(unknown_connection_message, "错误", platform::ui::MessageIcon::Error, true);
        return std::nullopt;
    }
    return db;
}

QWidget* caller_window() {
    QWidget* owner = QApplication::activeModalWidget();
    return owner ? owner : QApplication::activeWindow();
}

void tell(const std::string& text, bool error) {
    platform::ui::prompter().message(text, error ? "错误" : "提示",
                                     error ? platform::ui::MessageIcon::Error : platform::ui::MessageIcon::Information,
                                     true);
}

std::optional<double> typed_number(const std::string& text) {
    const std::string trimmed = platform::text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    if (errno != 0 || end != trimmed.c_str() + trimmed.size() || value != value) return std::nullopt;
    // Hexadecimal and exponent forms are nothing a clerk types as an amount.
    if (trimmed.find_first_of("xXeEnN") != std::string::npos) return std::nullopt;
    return value;
}

MakerForm::MakerForm(QWidget* panel, int top, int width, int caption_width)
    : panel_(panel), top_(top), width_(width), caption_width_(caption_width) {}

QLabel* MakerForm::caption(const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text) + QStringLiteral("："), panel_);
    label->setGeometry(8, top_, caption_width_, row_height);
    return label;
}

QLabel* MakerForm::note(const char* name, int height) {
    auto* label = new QLabel(panel_);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(8, top_, width_ - 16, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    top_ += height + row_gap;
    return label;
}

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

platform::ui::PictureButton* MakerForm::button(const char* name, const char* text, int left, int top) {
    auto* button = new platform::ui::PictureButton(QString::fromUtf8(text), panel_);
    button->setObjectName(QString::fromUtf8(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, top, 82, 24);
    return button;
}

} // namespace platform::maker
