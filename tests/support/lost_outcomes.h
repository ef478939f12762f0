// How a posting's commit and the look-up after it go, for the tables of
// postings whose answer is lost: the answer lost after the commit; the same
// with the look-up's link refused (the outcome unknown); the commit itself
// lost with the look-up refused.
#pragma once

#include "platform/db/link_faults.h"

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

} // namespace testsupport
