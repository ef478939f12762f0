// The busy popup steps aside for whatever the work under it asks: a
// question, a message or a modal window of the work is never hidden under
// the popup, which shows again once it is answered.
#pragma once

#include "platform/ui/core/prompter.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class QEvent;
class QWidget;

namespace saleslib {

// Hides the busy popup while a modal window of the work (the stock-out
// warehouse dialog, a message box) is up, and shows it again after.
class PopupAsideForDialogs : public QObject {
public:
    PopupAsideForDialogs();
    ~PopupAsideForDialogs() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> hidden_for_;
};

// Passes every box to the prompter underneath with the busy popup hidden
// while the box is up, so no question or message is ever under it.
class PopupSteppingAside : public platform::ui::Prompter {
public:
    explicit PopupSteppingAside(platform::ui::Prompter& inner) : inner_(inner) {}

    void message(const std::string& text, const std::string& caption, platform::ui::MessageIcon icon,
                 bool topmost) override;
    bool question_ok_cancel(const std::string& text, const std::string& caption, bool cancel_is_default) override;
    bool question_yes_no(const std::string& text, const std::string& caption) override;
    platform::ui::YesNoAnswer question_yes_no_or_close(const std::string& text, const std::string& caption) override;
    std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                          const std::string& initial, bool password) override;
    std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                       const std::string& initial, bool integer_only) override;
    std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override;

private:
    platform::ui::Prompter& inner_;
};

} // namespace saleslib
