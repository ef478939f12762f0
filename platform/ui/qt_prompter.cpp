/*
 * Implements the core's prompter with Qt dialogs. Message and question boxes are QMessageBoxes
 * with plain text, the program's own button labels and the active modal widget or window as their
 * owner. Text and number input go through InputBox. pick() looks a name up in a registry that
 * register_picker fills and calls the function found there.
 */
#include "platform/ui/qt_prompter.h"

#include "platform/text/text.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <map>

namespace platform::ui {

namespace {

std::map<std::string, PickerFunction>& pickers() {
    // A function-local static, so the registry exists before the first register_picker call.
    static std::map<std::string, PickerFunction> registry;
    return registry;
}

// The system writes line breaks as CR LF; Qt shows LF.
QString shown_text(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QWidget* box_owner() {
    // An open modal dialog is chosen first, so the box sits over it rather than over the window
    // behind.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

QMessageBox::Icon box_icon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Information: break;
    }
    return QMessageBox::Information;
}

void prepare_box(QMessageBox& box, const std::string& text, const std::string& caption, bool topmost) {
    box.setTextFormat(Qt::PlainText);
    box.setText(shown_text(text));
    box.setWindowTitle(QString::fromStdString(caption));
    if (topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

} // namespace

void register_picker(const std::string& name, PickerFunction picker) {
    // An empty function removes the name from the registry.
    if (picker) pickers()[name] = std::move(picker);
    else pickers().erase(name);
}

bool picker_registered(const std::string& name) { return pickers().count(name) > 0; }

QValidator* make_number_validator(QObject* parent, bool integer_only) {
    // Both patterns accept partial input while it is typed: "", "-" and "3." pass, "1.2" fails the
    // integer pattern, and "1.2.3" fails both.
    const QString pattern = integer_only ? QStringLiteral(R"([+-]?\d*)") : QStringLiteral(R"([+-]?\d*\.?\d*)");
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

void QtPrompter::message(const std::string& text, const std::string& caption, MessageIcon icon, bool topmost) {
    QMessageBox box(box_owner());
    prepare_box(box, text, caption, topmost);
    box.setIcon(box_icon(icon));
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Esc presses the only button, so it just closes the box.
    box.setEscapeButton(ok);
    box.exec();
}

bool QtPrompter::question_ok_cancel(const std::string& text, const std::string& caption, bool cancel_is_default) {
    QMessageBox box(box_owner());
    // Every question box is kept on top.
    prepare_box(box, text, caption, true);
    box.setIcon(QMessageBox::Question);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel_is_default ? cancel : ok);
    box.setEscapeButton(cancel);
    box.exec();
    // Esc presses Cancel, so closing with Esc returns false, just as Cancel does.
    return box.clickedButton() == ok;
}

bool QtPrompter::question_yes_no(const std::string& text, const std::string& caption) {
    QMessageBox box(box_owner());
    prepare_box(box, text, caption, true);
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

YesNoAnswer QtPrompter::question_yes_no_or_close(const std::string& text, const std::string& caption) {
    QMessageBox box(box_owner());
    prepare_box(box, text, caption, true);
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    // Esc and the close button press this unseen button, so they are told
    // apart from 否.
    QPushButton* closed = box.addButton(QMessageBox::Cancel);
    closed->hide();
    box.setDefaultButton(yes);
    box.setEscapeButton(closed);
    box.exec();
    if (box.clickedButton() == yes) return YesNoAnswer::Yes;
    if (box.clickedButton() == no) return YesNoAnswer::No;
    return YesNoAnswer::Closed;
}

std::optional<std::string> QtPrompter::input_text(const std::string& prompt, const std::string& caption,
                                                  const std::string& initial, bool password) {
    InputBox box(shown_text(prompt), QString::fromStdString(caption), QString::fromStdString(initial),
                 password ? InputBox::Kind::Password : InputBox::Kind::Text, box_owner());
    // A cancelled box gives nullopt, which callers can tell apart from an empty string typed in.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.text().toStdString();
}

std::optional<double> QtPrompter::input_number(const std::string& prompt, const std::string& caption,
                                               const std::string& initial, bool integer_only) {
    InputBox box(shown_text(prompt), QString::fromStdString(caption), QString::fromStdString(initial),
                 integer_only ? InputBox::Kind::Integer : InputBox::Kind::Number, box_owner());
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.number();
}

std::string QtPrompter::pick(const std::string& picker, const std::vector<std::string>& arguments) {
    const auto found = pickers().find(picker);
    // An unknown picker name gives an empty string.
    if (found == pickers().end()) return {};
    // A copy: the picker may register pickers while it runs.
    const PickerFunction function = found->second;
    return function(arguments);
}

// ------------------------------------------------------------------ InputBox

InputBox::InputBox(const QString& prompt, const QString& caption, const QString& initial, Kind kind, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    prompt_ = new QLabel(prompt, this);
    prompt_->setObjectName(QStringLiteral("prompt"));
    prompt_->setTextFormat(Qt::PlainText);
    prompt_->setWordWrap(true);

    input_ = new QLineEdit(initial, this);
    input_->setObjectName(QStringLiteral("input"));
    // The initial text is selected, so the first keystroke replaces it.
    input_->selectAll();
    switch (kind) {
    case Kind::Password: input_->setEchoMode(QLineEdit::Password); break;
    case Kind::Number:
    case Kind::Integer:
        // The validator is parented to the line edit and ends with it.
        input_->setValidator(make_number_validator(input_, kind == Kind::Integer));
        input_->setAlignment(Qt::AlignRight);
        break;
    case Kind::Text: break;
    }

    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    // Enter presses OK and accepts the box.
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(input_);
    layout->addLayout(buttons);
    // Sets a minimum width of 320 so the wrapped prompt has room.
    setMinimumWidth(320);
}

QString InputBox::text() const { return input_->text(); }

double InputBox::number() const {
    // Read as every typed figure is; anything else is 0, as the runtime's box gave it.
    return platform::text::typed_number(input_->text().toStdString()).value_or(0.0);
}

} // namespace platform::ui
