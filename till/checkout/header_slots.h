// The walk of the till's painted headers and status bars, without a
// display: where each title is drawn and where its separator line goes.
#pragma once

#include <string>
#include <vector>

namespace platform::ui { class ListModel; }

namespace till {

// One slot of a painted header or status bar: the title drawn in
// [x, x + width) and the separator line drawn at x + width.
struct HeaderSlot {
    std::string title;
    int x = 0;
    int width = 0;
};

// The walk of the header painter: the columns with a width above 0, from
// the first, each starting where the last one ended. Hidden columns take no
// room and show no title.
std::vector<HeaderSlot> header_slots(const platform::ui::ListModel& list);

// The same walk over the parts of a status bar.
struct StatusPart {
    std::string text;
    int width = 0;
};
std::vector<HeaderSlot> status_slots(const std::vector<StatusPart>& parts);

} // namespace till
