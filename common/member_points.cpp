/*
 * Turns an amount into whole steps of a points rule and a remainder rounded to two places.
 */
#include "common/member_points.h"

#include "platform/text/text.h"

#include <algorithm>
#include <cmath>

namespace common {

PointsEarned points_earned(double step, double points_per_step, bool carries, double amount, double carried) {
    if (!platform::text::above_zero(step)) return {0, carried};
    const double base = std::max(0.0, amount) + (carries ? carried : 0);
    const double steps = std::floor(base / step + platform::text::zero_tolerance);
    // Without carrying, the brought-in remainder passes through as it is: carried 30 stays 30
    // whatever the amount.
    double rest = carries ? base - steps * step : carried;
    if (!platform::text::above_zero(rest)) rest = 0;
    return {steps * points_per_step, platform::text::round_half_away(rest, 2)};
}

} // namespace common
