// The real boxes behind the Prompter seam: message boxes with the system's
// icons and captions, OK/Cancel and Yes/No questions, and the input boxes
// for a text, a password and a number. Pickers are looked up by name in a
// registry that the picker dialogs fill; an unknown picker answers "".
#pragma once

#include "platform/ui/core/prompter.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QValidator;

namespace platform::ui {

// A picker gets the texts it is called with and answers its PickerReply text.
using PickerFunction = std::function<std::string(const std::vector<std::string>& arguments)>;

// Registers (or replaces) the picker of that name; an empty function removes it.
void register_picker(const std::string& name, PickerFunction picker);
bool picker_registered(const std::string& name);

class QtPrompter : public Prompter {
public:
    void message(const std::string& text, const std::string& caption, MessageIcon icon, bool topmost) override;
    bool question_ok_cancel(const std::string& text, const std::string& caption,
                            bool cancel_is_default = false) override;
    bool question_yes_no(const std::string& text, const std::string& caption) override;
    YesNoAnswer question_yes_no_or_close(const std::string& text, const std::string& caption) override;
    std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                          const std::string& initial, bool password) override;
    std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                       const std::string& initial, bool integer_only) override;
    std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override;
};

// A validator for boxes that take a number only: an optional sign, digits
// and (unless integer_only) one '.', whatever the locale says; the number
// input box and the record editor's numeric boxes use it.
QValidator* make_number_validator(QObject* parent, bool integer_only = false);

// The input box: a prompt, one edit line, OK and Cancel. Modal; its
// controls are named "prompt", "input", "ok" and "cancel".
class InputBox : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Text, Password, Number, Integer };

    InputBox(const QString& prompt, const QString& caption, const QString& initial, Kind kind,
             QWidget* parent = nullptr);

    QString text() const;
    // The typed text read as a number ('.' decimal point); empty or not a
    // number reads 0.
    double number() const;

private:
    QLabel* prompt_;
    QLineEdit* input_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace platform::ui
