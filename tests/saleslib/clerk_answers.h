// What the clerks of a two-clerk test answer, from any thread.
#pragma once

#include "db/installation_data.h"
#include "tests/support/kept_messages.h"

#include <string>
#include <vector>

namespace testsupport {

// KeptMessages, and the main warehouse when the stock-out warehouse is asked for.
class MainWarehouseAnswers : public KeptMessages {
public:
    std::string pick(const std::string& picker, const std::vector<std::string>&) override {
        return picker == "选择分仓" ? "1|" + std::string(db::main_warehouse) + "||" : std::string();
    }
};

} // namespace testsupport
