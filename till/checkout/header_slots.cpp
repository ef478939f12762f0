/*
 * Lays out painted header columns and status-bar parts left to right; zero-width ones are skipped
 * and take no room.
 */
#include "till/checkout/header_slots.h"

#include "platform/ui/core/list_model.h"

namespace till {

std::vector<HeaderSlot> header_slots(const platform::ui::ListModel& list) {
    std::vector<HeaderSlot> slots;
    int x = 0;
    for (int column = 0; column < list.column_count(); ++column) {
        const int width = list.column_width(column);
        if (width <= 0) continue;
        slots.push_back({list.column_title(column), x, width});
        // Example: widths 20, 0 and 100 give slots at x 0 and x 20, with no gap for the hidden
        // one.
        x += width;
    }
    return slots;
}

std::vector<HeaderSlot> status_slots(const std::vector<StatusPart>& parts) {
    std::vector<HeaderSlot> slots;
    int x = 0;
    for (const StatusPart& part : parts) {
        if (part.width <= 0) continue;
        slots.push_back({part.text, x, part.width});
        x += part.width;
    }
    return slots;
}

} // namespace till
