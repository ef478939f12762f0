/*
 * Computes where the main till window's controls go, with plain integers and no display.
 * till_window_design gives the 800 x 600 positions. layout_till_window re-derives the controls
 * that follow the window edges for a new client size, keeping each control's current height.
 * apply_column_shares sizes the list columns as fractions of the sale grid's width. The named
 * tables tell the window, by objectName, which controls it binds to SaleScreen fields, moves,
 * colours, and paints captions or menu items on. Each name in the tables must match a child the
 * window creates.
 */
#include "till/main_window/main_window_layout.h"

#include "platform/ui/core/list_model.h"
#include "till/checkout/sale_screen.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace till {

namespace {

// These short aliases of the design size are used only by till_window_design. Later layouts take
// the size as parameters.
constexpr int W = till_window_design_width;
constexpr int H = till_window_design_height;

// Heights of the bands and sizes of the controls that move with the edges.
constexpr int status_height = 22;
// These heights set the design only. layout_till_window keeps whatever heights the geometry
// already holds.
constexpr int input_height = 64;
constexpr int totals_height = 128;
constexpr int narrow_button_width = 33;
constexpr int narrow_button_height = 22;
constexpr int totals_picture_width = 300;
constexpr int object_panel_width = 560;
constexpr int object_panel_height = 62;
constexpr int status_first_part = 6;

// The product is cut toward zero: 0.115 x 797 = 91.655 gives 91.
int share(double fraction, int width) { return static_cast<int>(fraction * width); }

} // namespace

TillWindowGeometry till_window_design() {
    TillWindowGeometry g;
    g.width = W;
    g.height = H;

    // At 600 high, the status bar sits at y 578, the closed button panel at 578, the input band at
    // 514 and the totals band at 386.
    g.状态条1 = {0, H - status_height, W, status_height};
    g.状态条画板 = g.状态条1;
    // At design the button panel is 0 high, so the input band rests directly on the status bar.
    g.帮助信息外形框 = {0, g.状态条1.y, W, 0};
    g.销售输入外形框3 = {0, g.帮助信息外形框.y - input_height, W, input_height};
    g.销售合计外形框2 = {0, g.销售输入外形框3.y - totals_height, W, totals_height};

    // Relative to the input band, these controls sit at x 800 - 8 - 33 = 759.
    g.输入底板外形框1 = {W - 8 - narrow_button_width, 4, narrow_button_width, input_height - 8};
    g.图形按钮1 = {W - 8 - narrow_button_width, 6, narrow_button_width, narrow_button_height};
    g.图形按钮18 = {W - 8 - narrow_button_width, 36, narrow_button_width, narrow_button_height};

    // At design this is x 238, y 386 - 2 - 62 = 322: just above the totals band, at the right.
    g.对象资料外形框 = {W - 2 - object_panel_width, g.销售合计外形框2.y - 2 - object_panel_height, object_panel_width,
                        object_panel_height};
    g.销售会员返现 = {8, g.销售合计外形框2.y - 20, 220, 18};

    // The totals pictures start at x 500, so the lists at x 204 are 296 wide.
    g.销售合计图片框1 = {W - totals_picture_width, 4, totals_picture_width, 62};
    g.销售合计图片框2 = {W - totals_picture_width, 68, totals_picture_width, 34};
    g.操作提示标签1 = {W - totals_picture_width, 104, totals_picture_width, 20};
    g.销售商品列表框2 = {204, 4, g.销售合计图片框1.x - 204, 120};
    // The gift lists are 0 high at design, so they start out unseen.
    g.赠品领取列表框1 = {204, 4, g.销售合计图片框1.x - 204, 0};
    g.赠品列表框1 = {204, 4, g.销售合计图片框1.x - 204, 0};

    g.超市名称外形框1 = {0, 0, W, 44};
    g.超市名称标签1 = {48, 4, W - 48, 36};
    g.名称分隔外形框1 = {0, 44, W, 3};
    g.销售单况外形框1 = {0, 47, W, 30};
    g.销售单况外形框2 = {1, 1, W - 2, 28};
    // In the 798-wide inner strip, the clock sits at 720, the date at 630 and the caption at 582.
    g.销售时间 = {g.销售单况外形框2.width - 8 - 70, 5, 70, 18};
    g.销售日期 = {g.销售时间.x - 90, 5, 90, 18};
    g.销售单况标签3 = {g.销售日期.x - 4 - 44, 5, 44, 18};
    g.超级框表头 = {0, 77, W, 24};
    // The grid starts at y 101 and ends sale_grid_gap above the totals band: 386 - 70 - 101 = 215
    // high.
    g.销售商品列表框1 = {0, 101, W, g.销售合计外形框2.y - sale_grid_gap - 101};

    // This gives parts of 6 and 794. The first stays fixed and the second takes the rest.
    g.status_part_widths = {status_first_part, W - status_first_part};
    return g;
}

void layout_till_window(TillWindowGeometry& g, int width, int height) {
    // A negative size is treated as 0.
    width = std::max(width, 0);
    height = std::max(height, 0);
    g.width = width;
    g.height = height;

    // The bands, from the bottom up, each on the one below it.
    g.状态条1 = {0, height - g.状态条1.height, width, g.状态条1.height};
    g.状态条画板 = g.状态条1;
    g.帮助信息外形框 = {0, g.状态条1.y - g.帮助信息外形框.height, width, g.帮助信息外形框.height};
    g.销售输入外形框3 = {0, g.帮助信息外形框.y - g.销售输入外形框3.height, width, g.销售输入外形框3.height};
    g.销售合计外形框2 = {0, g.销售输入外形框3.y - g.销售合计外形框2.height, width, g.销售合计外形框2.height};

    // Right-hand controls of the input panel.
    for (Rect* r : {&g.输入底板外形框1, &g.图形按钮1, &g.图形按钮18}) r->x = width - r->width - 8;

    // The object-data panel rests on the totals panel's top right corner.
    g.对象资料外形框.x = width - g.对象资料外形框.width - 2;
    g.对象资料外形框.y = g.销售合计外形框2.y - g.对象资料外形框.height - 2;
    g.销售会员返现.y = g.销售合计外形框2.y - 20;

    // This must run before the next loop, which reads 销售合计图片框1.x.
    for (Rect* r : {&g.销售合计图片框1, &g.销售合计图片框2, &g.操作提示标签1}) r->x = width - r->width;
    // These lists stretch from their own x to the left edge of the totals picture, and never go
    // below 0 wide.
    for (Rect* r : {&g.赠品列表框1, &g.赠品领取列表框1, &g.销售商品列表框2})
        r->width = std::max(g.销售合计图片框1.x - r->x, 0);

    g.销售商品列表框1.x = 0;
    g.销售商品列表框1.width = width;
    // The grid keeps its y, so the bands must be placed before this. In the 768-high example the
    // height is 499 - 70 - 101 = 328.
    g.销售商品列表框1.height = std::max(g.销售合计外形框2.y - sale_grid_gap - g.销售商品列表框1.y, 0);

    for (Rect* r : {&g.超市名称外形框1, &g.超级框表头, &g.名称分隔外形框1, &g.销售单况外形框1}) {
        r->x = 0;
        r->width = width;
    }
    g.超市名称标签1.width = std::max(width - g.超市名称标签1.x, 0);
    // The inner strip stays 2 px narrower than its strip, matching the design's 1 px inset on each
    // side.
    g.销售单况外形框2.width = std::max(g.销售单况外形框1.width - 2, 0);
    // The clock, date and caption are chained leftward from the inner strip's right edge, so they
    // must be placed in this order.
    g.销售时间.x = g.销售单况外形框2.width - g.销售时间.width - 8;
    g.销售日期.x = g.销售时间.x - g.销售日期.width;
    g.销售单况标签3.x = g.销售日期.x - 4 - g.销售单况标签3.width;

    // The last part takes whatever the earlier parts leave. With {6, x} at width 1024 it becomes
    // 1018. An empty list is left alone, and a single part takes the whole width.
    if (!g.status_part_widths.empty()) {
        int used = 0;
        for (std::size_t i = 0; i + 1 < g.status_part_widths.size(); ++i) used += g.status_part_widths[i];
        g.status_part_widths.back() = std::max(width - used, 0);
    }
}

// Every list is sized from the sale grid's width, even the narrower ones in the totals band. A
// share of 0 hides a column; 0.1 of 800 is 80.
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
    // Both gift lists use these shares. Their columns 1 and 4 are not named, so they keep their
    // widths.
    const Shares gifts = {{0, 0}, {2, 0.1}, {3, 0.115}, {5, 0.1}, {6, 0.1}, {7, 0.085}};
    apply(screen.赠品列表框1, gifts);
    apply(screen.赠品领取列表框1, gifts);
    apply(screen.销售商品列表框2, {{0, 0}, {1, 0.1}, {2, 0.115}, {3, 0.1}, {4, 0.1}, {5, 0.085}});
}

// ---- the controls' tables ---------------------------------------------------------

namespace {

// Each entry pairs a control's objectName with a SaleScreen string. showScreen writes the strings
// into the boxes and readBoxes reads them back.
const BoundText bound_box_table[] = {
    {"商品编码", &SaleScreen::商品编码}, {"商品数量", &SaleScreen::商品数量}, {"会员编号", &SaleScreen::会员编号},
    {"会员名称", &SaleScreen::会员名称}, {"业务员", &SaleScreen::业务员},     {"营业员", &SaleScreen::营业员},
    {"客户编号", &SaleScreen::客户编号}, {"客户名称", &SaleScreen::客户名称}, {"分仓", &SaleScreen::分仓},
};

// Label texts are only ever written from SaleScreen, never read back.
const BoundText bound_label_table[] = {
    {"单据编号", &SaleScreen::单据编号},
    {"销售日期", &SaleScreen::销售日期},
    {"操作员", &SaleScreen::操作员},
    {"合计数量", &SaleScreen::合计数量},
    {"合计金额", &SaleScreen::合计金额},
    {"商品金额", &SaleScreen::商品金额},
    {"销售折扣金额", &SaleScreen::销售折扣金额},
    {"销售会员返现", &SaleScreen::销售会员返现},
    {"销售时间", &SaleScreen::销售时间},
    {"超市名称标签1", &SaleScreen::超市名称标签1},
    {"前台会员标签1", &SaleScreen::前台会员标签1},
    {"前台会员标签2", &SaleScreen::前台会员标签2},
    {"前台会员标签3", &SaleScreen::前台会员标签3},
    {"前台会员标签4", &SaleScreen::前台会员标签4},
    {"前台会员标签5", &SaleScreen::前台会员标签5},
    {"前台会员标签6", &SaleScreen::前台会员标签6},
    {"上一单据标签1", &SaleScreen::上一单据标签1},
    {"上一单据标签2", &SaleScreen::上一单据标签2},
    {"上一单据标签3", &SaleScreen::上一单据标签3},
    {"上一单据标签4", &SaleScreen::上一单据标签4},
    {"上一单据标签5", &SaleScreen::上一单据标签5},
};

// fit_text shrinks these labels' fonts after each showScreen.
const char* const fitted_total_table[] = {"合计金额", "合计数量", "商品金额", "销售折扣金额"};

using G = TillWindowGeometry;
// currentGeometry and applyGeometry copy each named control's rectangle to and from the matching
// geometry field.
const PlacedControl placed_control_table[] = {
    {"状态条1", &G::状态条1},
    {"状态条画板", &G::状态条画板},
    {"帮助信息外形框", &G::帮助信息外形框},
    {"销售输入外形框3", &G::销售输入外形框3},
    {"销售合计外形框2", &G::销售合计外形框2},
    {"输入底板外形框1", &G::输入底板外形框1},
    {"图形按钮1", &G::图形按钮1},
    {"图形按钮18", &G::图形按钮18},
    {"对象资料外形框", &G::对象资料外形框},
    {"销售会员返现", &G::销售会员返现},
    {"销售合计图片框1", &G::销售合计图片框1},
    {"销售合计图片框2", &G::销售合计图片框2},
    {"操作提示标签1", &G::操作提示标签1},
    {"赠品列表框1", &G::赠品列表框1},
    {"赠品领取列表框1", &G::赠品领取列表框1},
    {"销售商品列表框2", &G::销售商品列表框2},
    {"销售商品列表框1", &G::销售商品列表框1},
    {"超市名称外形框1", &G::超市名称外形框1},
    {"超市名称标签1", &G::超市名称标签1},
    {"超级框表头", &G::超级框表头},
    {"名称分隔外形框1", &G::名称分隔外形框1},
    {"销售单况外形框1", &G::销售单况外形框1},
    {"销售单况外形框2", &G::销售单况外形框2},
    {"销售时间", &G::销售时间},
    {"销售日期", &G::销售日期},
    {"销售单况标签3", &G::销售单况标签3},
};

// These names are coloured with set_background in applyWindowColour.
const char* const coloured_frame_table[] = {
    "销售单况外形框1", "销售单况外形框2", "销售输入外形框3", "帮助信息外形框", "销售合计外形框2",
    "超市名称外形框1", "名称分隔外形框1", "输入底板外形框1", "会员信息外形框", "对象资料外形框",
    "销售合计图片框1", "销售合计图片框2", "图片框1",
};
const char* const coloured_list_table[] = {"销售商品列表框1", "销售商品列表框2", "赠品列表框1", "赠品领取列表框1"};
// Only the Base and Text colours of these boxes change.
const char* const coloured_box_table[] = {"标签3", "商品数量"};
// These boxes have their palette reset to the default after the colouring.
const char* const plain_box_table[] = {"商品编码", "会员名称", "分仓", "业务员", "客户名称", "营业员"};

// The order matters: entry i goes on button i + 2.
const char* const wide_caption_table[] = {
    "[*小键盘]:修改数量", "[/小键盘]:修改折扣",  "[PageUp]:挂单", "[F2]:选择会员",
    "[F5|+小键盘]:付款",  "[F6|-小键盘]:开钱箱", "[Delete]:删除", "[End]:全部删除",
    "[PageDown]:解挂",    "[Home]:换班",         "[F4]:锁机",     "[Esc]:退出系统",
};

// Each item is shown as its name, then a tab, then the shortcut. The name becomes the action's
// objectName, which bindCommands passes to menu_command.
const std::pair<const char*, const char*> menu_item_table[] = {
    {"打印明细", "Shift+F1"},
    {"打印设置", "Shift+F2"},
    {"客显设置", "Shift+F3"},
    {"界面颜色", "Shift+F4"},
    {"修改密码", "Shift+F5"},
    {"", ""},
    {"补打小票", "Shift+F6"},
    {"兑换赠品", "Shift+F7"},
    {"销售退货", "F3"},
    {"销售入款", "Ctrl+F5"},
    {"销售出款", "Ctrl+F3"},
    {"编辑商品", "F8"},
    {"", ""},
    {"关于软件", "Shift+F8"},
    {"退出系统", ""},
};

} // namespace

// These spans give the header's externs their contents; each span's size follows its array.
const std::span<const BoundText> bound_boxes = bound_box_table;
const std::span<const BoundText> bound_labels = bound_label_table;
const std::span<const char* const> fitted_totals = fitted_total_table;
const std::span<const PlacedControl> placed_controls = placed_control_table;
const std::span<const char* const> coloured_frames = coloured_frame_table;
const std::span<const char* const> coloured_lists = coloured_list_table;
const std::span<const char* const> coloured_boxes = coloured_box_table;
const std::span<const char* const> plain_boxes = plain_box_table;
const std::span<const char* const> wide_button_captions = wide_caption_table;
const std::span<const std::pair<const char*, const char*>> system_menu_items = menu_item_table;

} // namespace till
