#include "platform/ui/core/skin_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace platform::ui {
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ") " << r.width << " x " << r.height;
}
} // namespace platform::ui

using platform::ui::layout_skin;
using platform::ui::Rect;
using platform::ui::SkinGeometry;
using platform::ui::standard_skin_design;

TEST(SkinLayout, TheStandardDesignIsTheInformationDialogAsDesigned) {
    const SkinGeometry g = standard_skin_design();
    EXPECT_EQ(g.frame, (Rect{2, 2, 419, 182}));
    EXPECT_EQ(g.title, (Rect{1, 1, 402, 15}));
    EXPECT_EQ(g.close, (Rect{403, 1, 15, 15}));
    EXPECT_EQ(g.background, (Rect{1, 16, 417, 165}));
}

TEST(SkinLayout, FollowsTheWindowSize) {
    // A design with different offsets on every control, so each term of the
    // rule shows: frame (3, 4), background (2, 20), close 20 wide at top 2,
    // title left 5.
    SkinGeometry odd;
    odd.frame = {3, 4, 100, 100};
    odd.background = {2, 20, 90, 70};
    odd.close = {70, 2, 20, 18};
    odd.title = {5, 2, 60, 18};

    struct Case {
        const char* what;
        SkinGeometry design;
        int width, height;
        Rect frame, background, close, title;
    };
    const std::vector<Case> cases = {
        // The SQL-error dialog, collapsed and expanded ("详细 >>").
        {"信息 186 high",
         standard_skin_design(),
         423,
         186,
         {2, 2, 419, 182},
         {1, 16, 417, 165},
         {403, 1, 15, 15},
         {1, 1, 402, 15}},
        {"信息 311 high",
         standard_skin_design(),
         423,
         311,
         {2, 2, 419, 307},
         {1, 16, 417, 290},
         {403, 1, 15, 15},
         {1, 1, 402, 15}},
        // The record editor with three visible rows: 383 x (128 + 2 x 22).
        {"编辑记录 three rows",
         standard_skin_design(),
         383,
         172,
         {2, 2, 379, 168},
         {1, 16, 377, 151},
         {363, 1, 15, 15},
         {1, 1, 362, 15}},
        {"odd offsets", odd, 300, 200, {3, 4, 294, 192}, {2, 20, 290, 170}, {272, 2, 20, 18}, {5, 2, 267, 18}},
        // Smaller than the design: the rule is not clamped.
        {"tiny window",
         standard_skin_design(),
         20,
         10,
         {2, 2, 16, 6},
         {1, 16, 14, -11},
         {0, 1, 15, 15},
         {1, 1, -1, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SkinGeometry g = layout_skin(c.width, c.height, c.design);
        EXPECT_EQ(g.frame, c.frame);
        EXPECT_EQ(g.background, c.background);
        EXPECT_EQ(g.close, c.close);
        EXPECT_EQ(g.title, c.title);
    }
}
