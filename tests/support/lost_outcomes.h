// How a posting's commit and the look-up after it go, for the tables of
// postings whose answer is lost: the answer lost after the commit; the same
// with the look-up's link refused (the outcome unknown); the commit itself
// lost with the look-up refused.
#pragma once

#include "platform/db/link_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace testsupport {

struct LostOutcome {
    const char* name;
    platform::db::CommitFault fault;
    bool look_up_refused;
};

inline constexpr LostOutcome lost_outcomes[] = {
    {"answerLost", platform::db::CommitFault::answer_lost, false},
    {"answerLostLookUpRefused", platform::db::CommitFault::answer_lost, true},
    {"commitLostLookUpRefused", platform::db::CommitFault::lost_before, true},
};

// A case's name in a table of postings × outcomes: the posting's name, its
// dashes as underscores, and the outcome's.
struct LostOutcomeCaseName {
    template <class Posting>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Posting, LostOutcome>>& info) const {
        std::string name = std::get<0>(info.param).name;
        for (char& c : name)
            if (c == '-') c = '_';
        return name + "_" + std::get<1>(info.param).name;
    }
};

} // namespace testsupport
