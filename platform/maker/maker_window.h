// What the maker's stand-in dialogs share: attaching to the caller's open
// connection, the window they open over, their messages, reading a typed
// number, and a column of captioned boxes.
#pragma once

#include "platform/db/database.h"

#include <optional>
#include <string>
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

} // namespace platform::maker
