// The points a member earns on an amount under a points rule (member_jffs):
// whole steps of the rule's spend, each worth the rule's points, the
// remainder carried into the next sale where the rule carries it. The one
// reckoning of the till's account (a sale, and the return that undoes it)
// and of the upgrade that records the sales stored before sales kept their
// records.
#pragma once

namespace common {

struct PointsEarned {
    double points = 0;
    double remainder = 0;  // the remainder left for the next sale
};

// What `amount` earns under a rule of `step` spend per `points_per_step`
// points with the remainder `carried` brought in (joined to the amount only
// where the rule carries it; kept as it is where it does not). A rule
// without a step earns nothing. An exact multiple of the step that lands a
// hair below it in binary still makes the full step.
PointsEarned points_earned(double step, double points_per_step, bool carries, double amount, double carried);

} // namespace common
