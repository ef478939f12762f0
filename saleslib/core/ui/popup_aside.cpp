/*
 * Keeps the busy popup from covering dialogs in two ways. PopupAsideForDialogs filters every
 * application event: it hides a visible popup when a modal top-level window shows, and shows it
 * again when that same window hides. PopupSteppingAside wraps another prompter and runs each of
 * its calls through with_popup_aside, which hides a visible popup for the length of the call and
 * restores it afterwards. Neither ever consumes an event or changes what the wrapped prompter
 * returns.
 */
#include "saleslib/core/ui/popup_aside.h"

#include "platform/ui/busy_popup.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace saleslib {

namespace {

// Runs `box` with the busy popup hidden while it is up.
template <class Box> auto with_popup_aside(Box&& box) {
    QPointer<QWidget> popup = platform::ui::busy_popup();
    const bool shown = popup && popup->isVisible();
    if (shown) popup->hide();
    // The guard's destructor brings the popup back even when the box throws. It does so only if
    // the popup was visible before and still exists, since the QPointer turns null if the popup is
    // destroyed meanwhile.
    struct Back {
        QPointer<QWidget>& popup;
        bool shown;
        ~Back() {
            if (shown && popup) popup->show();
        }
    } back{popup, shown};
    return box();
}

} // namespace

PopupAsideForDialogs::PopupAsideForDialogs() { qApp->installEventFilter(this); }

PopupAsideForDialogs::~PopupAsideForDialogs() { qApp->removeEventFilter(this); }

bool PopupAsideForDialogs::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWidget*>(watched);
    QWidget* popup = platform::ui::busy_popup();
    // Only top-level windows other than the popup itself count; child widget events, and every
    // event while there is no popup, pass through untouched.
    if (!window || !window->isWindow() || !popup || window == popup) return false;
    if (event->type() == QEvent::Show && window->isModal() && popup->isVisible()) {
        popup->hide();
        // Remembers the modal window that hid the popup, so that only that window's Hide brings it
        // back. A second modal window shown meanwhile finds the popup already hidden and changes
        // nothing.
        hidden_for_ = window;
    } else if (event->type() == QEvent::Hide && window == hidden_for_) {
        hidden_for_ = nullptr;
        popup->show();
    }
    // Returning false lets every event reach its target as usual.
    return false;
}

void PopupSteppingAside::message(const std::string& text, const std::string& caption, platform::ui::MessageIcon icon,
                                 bool topmost) {
    with_popup_aside([&] { inner_.message(text, caption, icon, topmost); });
}

bool PopupSteppingAside::question_ok_cancel(const std::string& text, const std::string& caption,
                                            bool cancel_is_default) {
    return with_popup_aside([&] { return inner_.question_ok_cancel(text, caption, cancel_is_default); });
}

bool PopupSteppingAside::question_yes_no(const std::string& text, const std::string& caption) {
    return with_popup_aside([&] { return inner_.question_yes_no(text, caption); });
}

platform::ui::YesNoAnswer PopupSteppingAside::question_yes_no_or_close(const std::string& text,
                                                                       const std::string& caption) {
    return with_popup_aside([&] { return inner_.question_yes_no_or_close(text, caption); });
}

std::optional<std::string> PopupSteppingAside::input_text(const std::string& prompt, const std::string& caption,
                                                          const std::string& initial, bool password) {
    return with_popup_aside([&] { return inner_.input_text(prompt, caption, initial, password); });
}

std::optional<double> PopupSteppingAside::input_number(const std::string& prompt, const std::string& caption,
                                                       const std::string& initial, bool integer_only) {
    return with_popup_aside([&] { return inner_.input_number(prompt, caption, initial, integer_only); });
}

std::string PopupSteppingAside::pick(const std::string& picker, const std::vector<std::string>& arguments) {
    return with_popup_aside([&] { return inner_.pick(picker, arguments); });
}

} // namespace saleslib
