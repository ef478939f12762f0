/*
 * Builds the till main window's geometry at its design size, lays it out again for any window
 * size, sizes the sale and gift grid columns as shares of a grid width, and turns visible list
 * columns or status parts into packed header slots. layout_till_window reads the band heights,
 * fixed offsets and control widths from the geometry it is given, so it must receive one that came
 * from till_window_design or an earlier layout. The bottom bands stack upward: status bar, help
 * box, input panel, totals panel. The sale grid then fills the space from y 101 down to the totals
 * panel, less sale_grid_gap.
 */
#include "till/checkout/main_window_layout.h"

#include "platform/ui/core/list_model.h"
#include "till/checkout/sale_screen.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace till {

namespace {

constexpr int W = till_window_design_width;
constexpr int H = till_window_design_height;

// Heights of the bands and sizes of the controls that move with the edges.
constexpr int status_height = 22;
constexpr int input_height = 64;
constexpr int totals_height = 128;
constexpr int narrow_button_width = 33;
constexpr int narrow_button_height = 22;
constexpr int totals_picture_width = 300;
constexpr int object_panel_width = 560;
constexpr int object_panel_height = 62;
constexpr int status_first_part = 6;

// Truncates toward zero, so 0.0625 of 1000 gives 62, not 63.
int share(double fraction, int width) { return static_cast<int>(fraction * width); }

} // namespace

TillWindowGeometry till_window_design() {
    TillWindowGeometry g;
    g.width = W;
    g.height = H;

    g.状态条1 = {0, H - status_height, W, status_height};
    g.状态条画板 = g.状态条1;
    // The help box starts with height 0, so the input panel sits directly on the status bar.
    g.帮助信息外形框 = {0, g.状态条1.y, W, 0};
    g.销售输入外形框3 = {0, g.帮助信息外形框.y - input_height, W, input_height};
    g.销售合计外形框2 = {0, g.销售输入外形框3.y - totals_height, W, totals_height};

    // Only the x of these three input-panel controls follows the width later; their y values stay
    // as designed.
    g.输入底板外形框1 = {W - 8 - narrow_button_width, 4, narrow_button_width, input_height - 8};
    g.图形按钮1 = {W - 8 - narrow_button_width, 6, narrow_button_width, narrow_button_height};
    g.图形按钮18 = {W - 8 - narrow_button_width, 36, narrow_button_width, narrow_button_height};

    g.对象资料外形框 = {W - 2 - object_panel_width, g.销售合计外形框2.y - 2 - object_panel_height,
                        object_panel_width, object_panel_height};
    g.销售会员返现 = {8, g.销售合计外形框2.y - 20, 220, 18};

    g.销售合计图片框1 = {W - totals_picture_width, 4, totals_picture_width, 62};
    g.销售合计图片框2 = {W - totals_picture_width, 68, totals_picture_width, 34};
    g.操作提示标签1 = {W - totals_picture_width, 104, totals_picture_width, 20};
    g.销售商品列表框2 = {204, 4, g.销售合计图片框1.x - 204, 120};
    g.赠品领取列表框1 = {204, 4, g.销售合计图片框1.x - 204, 0};
    g.赠品列表框1 = {204, 4, g.销售合计图片框1.x - 204, 0};

    g.超市名称外形框1 = {0, 0, W, 44};
    g.超市名称标签1 = {48, 4, W - 48, 36};
    g.名称分隔外形框1 = {0, 44, W, 3};
    g.销售单况外形框1 = {0, 47, W, 30};
    g.销售单况外形框2 = {1, 1, W - 2, 28};
    g.销售时间 = {g.销售单况外形框2.width - 8 - 70, 5, 70, 18};
    g.销售日期 = {g.销售时间.x - 90, 5, 90, 18};
    g.销售单况标签3 = {g.销售日期.x - 4 - 44, 5, 44, 18};
    g.超级框表头 = {0, 77, W, 24};
    g.销售商品列表框1 = {0, 101, W, g.销售合计外形框2.y - sale_grid_gap - 101};

    // The first status part is fixed at 6 and the second takes the rest of the width.
    g.status_part_widths = {status_first_part, W - status_first_part};
    return g;
}

void layout_till_window(TillWindowGeometry& g, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    g.width = width;
    g.height = height;

    // The bands, from the bottom up, each on the one below it.
    g.状态条1 = {0, height - g.状态条1.height, width, g.状态条1.height};
    g.状态条画板 = g.状态条1;
    // Each band keeps its own height and moves up from the one below it. At height 600 the status
    // bar is at y 578, the help box is also at 578, the input panel at 514 and the totals panel at
    // 386.
    g.帮助信息外形框 = {0, g.状态条1.y - g.帮助信息外形框.height, width, g.帮助信息外形框.height};
    g.销售输入外形框3 = {0, g.帮助信息外形框.y - g.销售输入外形框3.height, width, g.销售输入外形框3.height};
    g.销售合计外形框2 = {0, g.销售输入外形框3.y - g.销售合计外形框2.height, width, g.销售合计外形框2.height};

    // Right-hand controls of the input panel.
    for (Rect* r : {&g.输入底板外形框1, &g.图形按钮1, &g.图形按钮18}) r->x = width - r->width - 8;

    // The object-data panel rests on the totals panel's top right corner.
    g.对象资料外形框.x = width - g.对象资料外形框.width - 2;
    g.对象资料外形框.y = g.销售合计外形框2.y - g.对象资料外形框.height - 2;
    g.销售会员返现.y = g.销售合计外形框2.y - 20;

    for (Rect* r : {&g.销售合计图片框1, &g.销售合计图片框2, &g.操作提示标签1}) r->x = width - r->width;
    // These lists run from their fixed x up to the totals picture. At width 1024 the picture sits
    // at 724, so a list at x 204 gets width 520. The width becomes 0 once the picture reaches the
    // list's x.
    for (Rect* r : {&g.赠品列表框1, &g.赠品领取列表框1, &g.销售商品列表框2})
        r->width = std::max(g.销售合计图片框1.x - r->x, 0);

    g.销售商品列表框1.x = 0;
    g.销售商品列表框1.width = width;
    // The sale grid keeps its top and stretches down to sale_grid_gap above the totals panel. The
    // height is clamped at 0 when the window is too short.
    g.销售商品列表框1.height = std::max(g.销售合计外形框2.y - sale_grid_gap - g.销售商品列表框1.y, 0);

    for (Rect* r : {&g.超市名称外形框1, &g.超级框表头, &g.名称分隔外形框1, &g.销售单况外形框1}) {
        r->x = 0;
        r->width = width;
    }
    g.超市名称标签1.width = std::max(width - g.超市名称标签1.x, 0);
    g.销售单况外形框2.width = std::max(g.销售单况外形框1.width - 2, 0);
    // The time is right-aligned 8 inside the inner box, the date sits directly to its left, and
    // the label sits 4 to the left of the date. At width 1024 the inner box is 1022 wide, so these
    // land at x 944, 854 and 806.
    g.销售时间.x = g.销售单况外形框2.width - g.销售时间.width - 8;
    g.销售日期.x = g.销售时间.x - g.销售日期.width;
    g.销售单况标签3.x = g.销售日期.x - 4 - g.销售单况标签3.width;

    if (!g.status_part_widths.empty()) {
        int used = 0;
        for (std::size_t i = 0; i + 1 < g.status_part_widths.size(); ++i) used += g.status_part_widths[i];
        // Every part except the last keeps its width, and the last one absorbs the change. With
        // {6, …} at width 1024 the last part becomes 1018.
        g.status_part_widths.back() = std::max(width - used, 0);
    }
}

// Only the listed columns are set, and a share of 0 hides that column. The main grid's shares add
// up to 0.9375, so with truncation its columns never fill the whole grid.
void apply_column_shares(SaleScreen& screen, int grid_width) {
    using Shares = std::initializer_list<std::pair<int, double>>;
    auto apply = [grid_width](platform::ui::ListModel& list, Shares shares) {
        for (const auto& [column, fraction] : shares) list.set_column_width(column, share(fraction, grid_width));
    };
    // 生产日期 and 有效期至 (13, 14) stay hidden as designed.
    apply(screen.销售商品列表框1, {{0, 0},
                                   {1, 0.1},
                                   {2, 0.115},
                                   {3, 0.1},
                                   {4, 0.1},
                                   {5, 0.085},
                                   {6, 0.0625},
                                   {7, 0.1},
                                   {8, 0.0695},
                                   {9, 0.15},
                                   {10, 0},
                                   {11, 0},
                                   {12, 0.0555}});
    const Shares gifts = {{0, 0}, {2, 0.1}, {3, 0.115}, {5, 0.1}, {6, 0.1}, {7, 0.085}};
    apply(screen.赠品列表框1, gifts);
    apply(screen.赠品领取列表框1, gifts);
    apply(screen.销售商品列表框2, {{0, 0}, {1, 0.1}, {2, 0.115}, {3, 0.1}, {4, 0.1}, {5, 0.085}});
}

std::vector<HeaderSlot> header_slots(const platform::ui::ListModel& list) {
    std::vector<HeaderSlot> slots;
    int x = 0;
    for (int column = 0; column < list.column_count(); ++column) {
        const int width = list.column_width(column);
        // Hidden columns take no slot. Visible ones are packed left to right, so widths {0, 80,
        // 92} give slots at x 0 and x 80.
        if (width <= 0) continue;
        slots.push_back({list.column_title(column), x, width});
        x += width;
    }
    return slots;
}

std::vector<HeaderSlot> status_slots(const std::vector<StatusPart>& parts) {
    std::vector<HeaderSlot> slots;
    int x = 0;
    for (const StatusPart& part : parts) {
        // Parts with no width are skipped in the same way as hidden header columns.
        if (part.width <= 0) continue;
        slots.push_back({part.text, x, part.width});
        x += part.width;
    }
    return slots;
}

} // namespace till
