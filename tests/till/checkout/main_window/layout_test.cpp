/*
 * Checks the geometry behind the till window without any widgets: `layout_till_window` moves the
 * design rectangles to fit a window size, `apply_column_shares` sizes list columns from a grid
 * width, and `header_slots`/`status_slots` place captions along a strip. Each layout test copies
 * `till_window_design()`, sets the button panel height if needed, lays it out and compares
 * rectangles with numbers worked by hand. The column tests build a fresh `SaleScreen`, apply
 * shares for one grid width and read the widths back through `ListModel`. The header tests feed
 * those widths to the slot walk, which skips zero-width entries and starts each slot where the one
 * before ended.
 */
#include "platform/ui/core/list_model.h"
#include "till/checkout/header_slots.h"
#include "till/checkout/sale_screen.h"
#include "till/main_window/main_window_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using till::Rect;
using till::TillWindowGeometry;

// Where the moving controls must be for one window size; every number is
// worked out by hand from the design (status bar 22, input panel 64,
// totals panel 128, grid from y 101, object panel 560 x 62, totals
// pictures 300 wide, lists from x 204, inner strip 2 narrower than its
// frame, clock 70, date 90, "时间：" 44).
struct Expected {
    // Every value follows from width, height and the panel height; at 800x600 with the panel
    // closed, status_y = 600 - 22 = 578, input_y = 578 - 64 = 514 and totals_y = 514 - 128 = 386.
    int width, height, button_panel;
    int status_y, panel_y, input_y, totals_y;
    // In each row below, grid height is totals_y - 171, so 386 - 171 = 215 at 800x600 and 331 -
    // 171 = 160 with the panel open.
    int grid_height;
    // object_x is width - 562 and object_y is totals_y - 64, giving 238 and 322 at 800x600.
    int object_x, object_y;
    // pictures_x is width - 300, and lists_width is width - 504, so lists starting at x 204 end at
    // pictures_x (800 - 504 = 296).
    int pictures_x, lists_width;
    // The cash-back label sits 20 above the totals panel: 386 - 20 = 366.
    int cash_back_y;
    // Clock at width - 80, date at width - 170 and the time caption at width - 218, so 720, 630
    // and 582 at width 800.
    int clock_x, date_x, time_caption_x;
    // The second status part fills the width after the first part of 6: 800 - 6 = 794.
    int status_second_part;
    // The input plate and buttons 1 and 18 sit at width - 41: 759 at width 800.
    int input_right_x;
};

// gtest uses this overload to print a failing parameter by size and panel height instead of as raw
// bytes.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << e.width << "x" << e.height << ", button panel " << e.button_panel;
}

class LayoutTillWindow : public ::testing::TestWithParam<Expected> {};

TEST_P(LayoutTillWindow, MovesTheControlsThatFollowTheEdges) {
    const Expected e = GetParam();
    TillWindowGeometry g = till::till_window_design();
    // The panel height must be set before layout, because the bands above the panel are placed
    // from it.
    g.帮助信息外形框.height = e.button_panel;
    till::layout_till_window(g, e.width, e.height);

    EXPECT_EQ(g.状态条1, (Rect{0, e.status_y, e.width, 22}));
    EXPECT_EQ(g.状态条画板, g.状态条1);
    EXPECT_EQ(g.帮助信息外形框, (Rect{0, e.panel_y, e.width, e.button_panel}));
    EXPECT_EQ(g.销售输入外形框3, (Rect{0, e.input_y, e.width, 64}));
    EXPECT_EQ(g.销售合计外形框2, (Rect{0, e.totals_y, e.width, 128}));

    // The grid always starts at y 101; only its height follows the window.
    EXPECT_EQ(g.销售商品列表框1, (Rect{0, 101, e.width, e.grid_height}));
    EXPECT_EQ(g.对象资料外形框, (Rect{e.object_x, e.object_y, 560, 62}));
    EXPECT_EQ(g.销售会员返现.y, e.cash_back_y);
    EXPECT_EQ(g.销售会员返现.x, 8);

    for (const Rect& r : {g.销售合计图片框1, g.销售合计图片框2, g.操作提示标签1}) EXPECT_EQ(r.x, e.pictures_x);
    for (const Rect& r : {g.赠品列表框1, g.赠品领取列表框1, g.销售商品列表框2}) {
        EXPECT_EQ(r.x, 204);
        EXPECT_EQ(r.width, e.lists_width);
    }
    for (const Rect& r : {g.输入底板外形框1, g.图形按钮1, g.图形按钮18}) EXPECT_EQ(r.x, e.input_right_x);

    for (const Rect& r : {g.超市名称外形框1, g.超级框表头, g.名称分隔外形框1, g.销售单况外形框1}) {
        EXPECT_EQ(r.x, 0);
        EXPECT_EQ(r.width, e.width);
    }
    EXPECT_EQ(g.超市名称标签1.right(), e.width);
    EXPECT_EQ(g.销售单况外形框2.width, e.width - 2);
    EXPECT_EQ(g.销售时间.x, e.clock_x);
    EXPECT_EQ(g.销售日期.x, e.date_x);
    EXPECT_EQ(g.销售单况标签3.x, e.time_caption_x);
    // Two status parts: a fixed 6 and the rest of the width.
    EXPECT_EQ(g.status_part_widths, (std::vector<int>{6, e.status_second_part}));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutTillWindow,
    ::testing::Values(
        // The design size with the button panel closed: the input and
        // totals panels sit directly on the status bar.
        Expected{800, 600, 0, 578, 578, 514, 386, 215, 238, 322, 500, 296, 366, 720, 630, 582, 794, 759},
        Expected{1024, 768, 0, 746, 746, 682, 554, 383, 462, 490, 724, 520, 534, 944, 854, 806, 1018, 983},
        // The button panel open lifts everything above it by 55.
        Expected{1280, 1024, 55, 1002, 947, 883, 755, 584, 718, 691, 980, 776, 735, 1200, 1110, 1062, 1274, 1239},
        Expected{800, 600, 55, 578, 523, 459, 331, 160, 238, 267, 500, 296, 311, 720, 630, 582, 794, 759}),
    [](const ::testing::TestParamInfo<Expected>& info) {
        const Expected& e = info.param;
        // Each row gives a distinct name such as 800x600_panel0, made only of letters, digits and
        // underscores, as gtest requires.
        return std::to_string(e.width) + "x" + std::to_string(e.height) + "_panel" + std::to_string(e.button_panel);
    });

// At 150x200, totals_y = 200 - 214 = -14, so the grid height -14 - 171 would be negative and is
// held at 0; the list width 150 - 504 is held at 0 as well, while the status part is 150 - 6 =
// 144.
TEST(LayoutTillWindowEdges, ATooSmallWindowLeavesTheGridEmptyNeverNegative) {
    TillWindowGeometry g = till::till_window_design();
    till::layout_till_window(g, 150, 200);
    EXPECT_EQ(g.销售商品列表框1.height, 0);
    EXPECT_EQ(g.销售合计外形框2.y, 200 - 22 - 64 - 128);
    for (const Rect& r : {g.赠品列表框1, g.赠品领取列表框1, g.销售商品列表框2}) EXPECT_EQ(r.width, 0);
    EXPECT_EQ(g.status_part_widths, (std::vector<int>{6, 144}));
    // The shop name label keeps its right edge on the window edge, so width 102 at 150 puts it at
    // x 48; at width 0 its width is held at 0.
    EXPECT_EQ(g.超市名称标签1.width, 102);

    till::layout_till_window(g, 0, 0);
    EXPECT_EQ(g.超市名称标签1.width, 0);
    EXPECT_EQ(g.status_part_widths.back(), 0);
}

TEST(LayoutTillWindowEdges, TheDesignIsWhatTheLayoutGivesAtTheDesignSize) {
    const TillWindowGeometry design = till::till_window_design();
    // The design at its own size must come out untouched. A round trip through another size must
    // also land exactly back, which shows the layout is worked out from the size alone and does
    // not drift.
    TillWindowGeometry again = design;
    till::layout_till_window(again, 800, 600);
    EXPECT_EQ(again.销售商品列表框1, design.销售商品列表框1);
    EXPECT_EQ(again.对象资料外形框, design.对象资料外形框);
    EXPECT_EQ(again.销售时间, design.销售时间);
    EXPECT_EQ(again.status_part_widths, design.status_part_widths);
    // A second layout at another size and back ends where it started.
    till::layout_till_window(again, 1111, 777);
    till::layout_till_window(again, 800, 600);
    EXPECT_EQ(again.销售合计外形框2, design.销售合计外形框2);
    EXPECT_EQ(again.销售商品列表框2, design.销售商品列表框2);
}

// Reads the widths of all columns in order, so a whole list can be compared at once.
std::vector<int> widths(const platform::ui::ListModel& list) {
    std::vector<int> result;
    for (int c = 0; c < list.column_count(); ++c) result.push_back(list.column_width(c));
    return result;
}

TEST(ColumnShares, AreSharesOfTheSaleGridCutToWholePixels) {
    // At grid width 1000 each share reads directly in pixels; at 1366 it is cut down, e.g. 金额 0.15
    // x 1366 = 204.9 becomes 204. At width 0 every column is 0 except the gift lists' fixed 100s.
    struct Case {
        int grid_width;
        std::vector<int> sale_grid, gifts, last_sale;
    };
    // Columns of the sale grid: * 条形码 商品名称 产品批号 包装规格 数量 单位
    // 单价 折扣 金额 规格编号 商品编号 备注 生产日期 有效期至. The gift lists'
    // columns 1 (商品编号) and 4 (规格编号) keep their own widths (100).
    const Case cases[] = {
        {1000,
         {0, 100, 115, 100, 100, 85, 62, 100, 69, 150, 0, 0, 55, 0, 0},
         {0, 100, 100, 115, 100, 100, 100, 85},
         {0, 100, 115, 100, 100, 85}},
        {1366,
         {0, 136, 157, 136, 136, 116, 85, 136, 94, 204, 0, 0, 75, 0, 0},
         {0, 100, 136, 157, 100, 136, 136, 116},
         {0, 136, 157, 136, 136, 116}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 100, 0, 0, 100, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid_width);
        till::SaleScreen screen;
        till::apply_column_shares(screen, c.grid_width);
        EXPECT_EQ(widths(screen.销售商品列表框1), c.sale_grid);
        EXPECT_EQ(widths(screen.赠品列表框1), c.gifts);
        // 赠品领取列表框1 repeats the gift list's shared columns and adds a ninth column fixed at 100.
        EXPECT_EQ(widths(screen.赠品领取列表框1),
                  (std::vector<int>{0, 100, c.gifts[2], c.gifts[3], 100, c.gifts[5], c.gifts[6], c.gifts[7], 100}));
        // The second sale list takes the first six sale-grid widths.
        EXPECT_EQ(widths(screen.销售商品列表框2), c.last_sale);
    }
}

TEST(HeaderWalk, ShowsOnlyColumnsWithAWidthEachWhereTheLastEnded) {
    till::SaleScreen screen;
    till::apply_column_shares(screen, 1000);
    const std::vector<till::HeaderSlot> slots = till::header_slots(screen.销售商品列表框1);

    std::vector<std::string> titles;
    std::vector<int> starts;
    for (const till::HeaderSlot& slot : slots) {
        titles.push_back(slot.title);
        starts.push_back(slot.x);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"条形码", "商品名称", "产品批号", "包装规格", "数量", "单位", "单价",
                                                "折扣", "金额", "备注"}));
    // Starts are running sums of the shown widths: 0, 100, 100 + 115 = 215, and so on up to 731 +
    // 150 = 881 for 备注. Zero-width columns such as *, 规格编号 and 商品编号 get no slot.
    EXPECT_EQ(starts, (std::vector<int>{0, 100, 215, 315, 415, 500, 562, 662, 731, 881}));
    EXPECT_EQ(slots.back().width, 55);

    // A column that gets room later shows in its place.
    screen.销售商品列表框1.set_column_width(screen.销售商品列表框1.column_index("商品编号"), 40);
    const std::vector<till::HeaderSlot> wider = till::header_slots(screen.销售商品列表框1);
    ASSERT_EQ(wider.size(), 11u);
    EXPECT_EQ(wider[9].title, "商品编号");
    EXPECT_EQ(wider[9].x, 881);
    EXPECT_EQ(wider[10].x, 921);
}

TEST(HeaderWalk, StatusPartsWalkTheSameWay) {
    // The empty, zero-width part is skipped, and x runs 0, 6, 6 + 100 = 106; an empty list gives
    // no slots.
    const std::vector<till::HeaderSlot> slots = till::status_slots({{"甲", 6}, {"", 0}, {"乙", 100}, {"丙", 30}});
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].x, 0);
    EXPECT_EQ(slots[1].title, "乙");
    EXPECT_EQ(slots[1].x, 6);
    EXPECT_EQ(slots[2].x, 106);
    EXPECT_TRUE(till::status_slots({}).empty());
}

} // namespace
