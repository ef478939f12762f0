// What the clerks of a two-clerk test answer, from any thread.
#pragma once

#include "db/installation_data.h"
#include "platform/ui/core/prompter.h"

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Nothing chosen, every question cancelled; the messages kept.
class KeptMessages : public platform::ui::QuietPrompter {
public:
    void message(const std::string& text, const std::string&, platform::ui::MessageIcon, bool) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(text);
    }
    std::vector<std::string> messages() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// The same, and the main warehouse when the stock-out warehouse is asked for.
class MainWarehouseAnswers : public KeptMessages {
public:
    std::string pick(const std::string& picker, const std::vector<std::string>&) override {
        return picker == "选择分仓" ? "1|" + std::string(db::main_warehouse) + "||" : std::string();
    }
};

} // namespace testsupport
