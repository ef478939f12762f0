// What the maker's stand-in dialogs share: attaching to the caller's open
// connection, the window they open over, their messages, reading a typed
// number, and a column of captioned boxes.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QDateEdit;
class QLabel;
class QLineEdit;
class QWidget;

namespace platform::ui { class PictureButton; }

namespace platform::maker {

// The caller's connection named by the first argument (its ConnectionHandle),
// shared and never closed; nothing after the refusal was shown.
std::optional<platform::db::Database> attach_caller(const std::vector<std::string>& arguments);

// The argument at `index`, empty when the caller gave fewer.
std::string argument(const std::vector<std::string>& arguments, std::size_t index);

// The window a stand-in opens over: the active modal window, else the active one.
QWidget* caller_window();

// An information box (an error box when `error`).
void tell(const std::string& text, bool error = false);

// The number a person typed: blanks around it are fine, anything else in
// it is not (nullopt), unlike the runtime's reading that takes "12abc" as 12.
std::optional<double> typed_number(const std::string& text);

// Captioned boxes one under the other on a dialog's panel.
class MakerForm {
public:
    MakerForm(QWidget* panel, int top, int width, int caption_width = 84);

    QLabel* note(const char* name, int height);
    QLineEdit* line(const char* name, const char* caption);
    QDateEdit* date(const char* name, const char* caption);
    platform::ui::PictureButton* button(const char* name, const char* caption, int left, int top);

private:
    QLabel* caption(const char* text);

    QWidget* panel_;
    int top_;
    int width_;
    int caption_width_;
};

// The dialog of a stand-in that books one entry: a note of where things
// stand (注释), a date (日期框), a number and a summary (摘要框), with any
// box a subclass adds between them; 确定按钮 books and closes when booked,
// otherwise says why and stays open with what was typed; 取消按钮 closes.
class EntryDialog : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    void book();

protected:
    EntryDialog(const QString& title, int width, int height, QWidget* parent);

    // The boxes in their order; the number box's caption and name given.
    MakerForm& form() { return form_; }
    QLabel* addNote(const char* name, const std::string& text, int height);
    QDateEdit* addDate(const char* caption);
    QLineEdit* addNumber(const char* name, const char* caption, const std::string& text, const char* not_a_number_text);
    QLineEdit* addSummary(const std::string& text = {});
    // The buttons and the layout; the last call of a subclass's constructor.
    void finish();

    // The date box as yyyy-mm-dd; the summary as typed.
    std::string date() const;
    std::string summary() const;
    // Books the entry for the number typed: the message to show and
    // whether it was booked.
    virtual std::pair<std::string, bool> enter(double number) = 0;

private:
    int width_;
    int height_;
    MakerForm form_;
    QDateEdit* 日期框 = nullptr;
    QLineEdit* number_box_ = nullptr;
    QLineEdit* 摘要框 = nullptr;
    std::string not_a_number_text_;
    platform::ui::PictureButton* 确定按钮 = nullptr;
    platform::ui::PictureButton* 取消按钮 = nullptr;
};

} // namespace platform::maker
