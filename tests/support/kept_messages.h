// Prompters that keep what they are told, from any thread: for tests where
// two clerks post at once, each on a connection and a thread of its own.
#pragma once

#include "platform/ui/core/prompter.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Nothing chosen, every question cancelled; the messages kept.
class KeptMessages : public platform::ui::QuietPrompter {
public:
    void message(const std::string& text, const std::string&, platform::ui::MessageIcon, bool) override { keep(text); }
    std::vector<std::string> messages() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

protected:
    void keep(const std::string& text) {
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(text);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// The same for postings that run on plans made beforehand, where nothing may
// be asked: a question or a pick is kept as well, as "unexpected: " and its
// text, and cancelled.
class NothingAsked : public KeptMessages {
public:
    bool question_ok_cancel(const std::string& text, const std::string&, bool) override { return unexpected(text); }
    bool question_yes_no(const std::string& text, const std::string&) override { return unexpected(text); }
    std::optional<std::string> input_text(const std::string& text, const std::string&, const std::string&,
                                          bool) override {
        unexpected(text);
        return std::nullopt;
    }
    std::optional<double> input_number(const std::string& text, const std::string&, const std::string&, bool) override {
        unexpected(text);
        return std::nullopt;
    }
    std::string pick(const std::string& picker, const std::vector<std::string>&) override {
        unexpected(picker);
        return {};
    }

private:
    bool unexpected(const std::string& text) {
        keep("unexpected: " + text);
        return false;
    }
};

} // namespace testsupport
