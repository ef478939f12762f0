// Watches that nothing waits for a person while a till's transaction is open:
// every box of the prompter and every SQL-error dialog is passed on to what
// the fixture records, and the ones that appeared while the watched
// connection was inside a transaction are noted. A posting that showed its
// message (or asked its question) inside the transaction would hold another
// till's stock write until someone clicked.
#pragma once

#include "common/error_log.h"
#include "platform/db/database.h"
#include "platform/ui/core/prompter.h"

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class TransactionWatch : public platform::ui::Prompter {
public:
    // Passes boxes on to `inner`; SQL-error dialogs to `dialogs` (their
    // statements, as the fixture's recorder keeps them).
    TransactionWatch(platform::ui::Prompter& inner, platform::db::Database& db, std::vector<std::string>& dialogs)
        : inner_(inner), db_(db), scope_(*this) {
        common::set_error_dialog_window([this, &dialogs](const std::string& message, const std::string& statement) {
            note("SQL-error dialog: " + message);
            dialogs.push_back(statement);
        });
    }
    ~TransactionWatch() override { common::set_error_dialog_window(nullptr); }

    // What was shown inside a transaction, in order.
    std::vector<std::string> shown_inside() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return inside_;
    }

    void message(const std::string& text, const std::string& caption, platform::ui::MessageIcon icon,
                 bool topmost) override {
        note("message: " + text);
        inner_.message(text, caption, icon, topmost);
    }
    bool question_ok_cancel(const std::string& text, const std::string& caption, bool cancel_is_default) override {
        note("question: " + text);
        return inner_.question_ok_cancel(text, caption, cancel_is_default);
    }
    bool question_yes_no(const std::string& text, const std::string& caption) override {
        note("question: " + text);
        return inner_.question_yes_no(text, caption);
    }
    std::optional<std::string> input_text(const std::string& prompt, const std::string& caption,
                                          const std::string& initial, bool password) override {
        note("input: " + prompt);
        return inner_.input_text(prompt, caption, initial, password);
    }
    std::optional<double> input_number(const std::string& prompt, const std::string& caption,
                                       const std::string& initial, bool integer_only) override {
        note("input: " + prompt);
        return inner_.input_number(prompt, caption, initial, integer_only);
    }
    std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override {
        note("picker: " + picker);
        return inner_.pick(picker, arguments);
    }

private:
    void note(const std::string& what) {
        if (!db_.in_transaction()) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        inside_.push_back(what);
    }

    platform::ui::Prompter& inner_;
    platform::db::Database& db_;
    platform::ui::PrompterScope scope_;
    mutable std::mutex mutex_;
    std::vector<std::string> inside_;
};

} // namespace testsupport
