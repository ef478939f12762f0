// Where the controls of the main till window go, without a display.
//
// The window keeps its design (800 x 600) and, on every resize and after the
// button panel opens or closes, moves the controls that follow the window's
// edges: the bands at the bottom stack up from the status bar, the sale grid
// fills what the bands leave, the strips at the top take the full width.
// Every other value stays as it is. The window reads its controls into a
// TillWindowGeometry, runs layout_till_window and puts the result back; the
// column widths of the lists are shares of the sale grid's width.
//
// Each rectangle is relative to the control's parent: the window for the
// bands, the strips and the floating panels; the band or strip that holds a
// control otherwise (named in the comment).
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace till {

struct SaleScreen;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// The design size of the main till window.
inline constexpr int till_window_design_width = 800;
inline constexpr int till_window_design_height = 600;
// The button panel is either closed or this high.
inline constexpr int button_panel_open_height = 55;
// The sale grid ends this far above the totals panel.
inline constexpr int sale_grid_gap = 70;

struct TillWindowGeometry {
    int width = till_window_design_width;    // the window's client size
    int height = till_window_design_height;

    // ---- the bottom bands, from the bottom up
    Rect 状态条1;
    Rect 状态条画板;           // painted over the status bar, same place
    Rect 帮助信息外形框;       // button panel: height 0 or 55
    Rect 销售输入外形框3;      // input panel
    Rect 销售合计外形框2;      // totals panel

    // ---- in the input panel
    Rect 输入底板外形框1;
    Rect 图形按钮1;
    Rect 图形按钮18;

    // ---- over the gap between the sale grid and the totals panel
    Rect 对象资料外形框;
    Rect 销售会员返现;

    // ---- in the totals panel
    Rect 销售合计图片框1;
    Rect 销售合计图片框2;
    Rect 操作提示标签1;
    Rect 赠品列表框1;
    Rect 赠品领取列表框1;
    Rect 销售商品列表框2;

    // ---- the sale grid and the top strips
    Rect 销售商品列表框1;
    Rect 超市名称外形框1;
    Rect 超市名称标签1;        // in the title strip
    Rect 超级框表头;           // the painted header of the sale grid
    Rect 名称分隔外形框1;
    Rect 销售单况外形框1;      // sale-state strip
    Rect 销售单况外形框2;      // in the sale-state strip
    Rect 销售时间;             // clock, in the inner strip
    Rect 销售日期;             // in the inner strip
    Rect 销售单况标签3;        // "时间：", in the inner strip

    // The status bar's parts, from the left; the last takes what is left.
    std::vector<int> status_part_widths;
};

// The window as designed, at 800 x 600 with the button panel closed.
TillWindowGeometry till_window_design();

// Moves what follows the window's edges to a client size of width x height;
// the button panel keeps its current height. A window too small for its
// bands leaves the sale grid (and nothing else) 0 high, never negative.
void layout_till_window(TillWindowGeometry& geometry, int width, int height);

// The column widths of the four lists as shares of the sale grid's width,
// cut to integers. Columns the rule does not name keep their widths.
void apply_column_shares(SaleScreen& screen, int sale_grid_width);

// ---- the controls' tables
// What the window does to its controls by name, as data: which screen text
// each box and label shows, which controls the layout moves, which take
// the window colour, and the captions and help texts it paints.

// A control and the screen's text it shows.
struct BoundText {
    const char* name;
    std::string SaleScreen::* text;
};
// The boxes the cashier types into: shown and read back.
extern const std::span<const BoundText> bound_boxes;
// The labels the routines fill: shown only.
extern const std::span<const BoundText> bound_labels;
// The totals drawn smaller when too wide for their labels.
extern const std::span<const char* const> fitted_totals;

// A control the layout moves and its rectangle in TillWindowGeometry.
struct PlacedControl {
    const char* name;
    Rect TillWindowGeometry::* rect;
};
extern const std::span<const PlacedControl> placed_controls;

// The frames and picture boxes that take the window colour.
extern const std::span<const char* const> coloured_frames;
// The lists that take it too.
extern const std::span<const char* const> coloured_lists;
// The boxes whose base takes it (the key-help box and the quantity).
extern const std::span<const char* const> coloured_boxes;
// The entry boxes that keep their own colours whatever the window has.
extern const std::span<const char* const> plain_boxes;

// Captions of the wide buttons 图形按钮2 to 图形按钮13, in order.
extern const std::span<const char* const> wide_button_captions;
// The key help of the status bar's part 1, of 操作提示标签1 and the design
// text of the key-help box 标签3.
inline constexpr const char* status_key_help =
    "[Ins]:备注|[PageUp]:挂单|[PageDown]:解挂|[Del]:删除|[End]:全部删除|[Home]:"
    "换班|[F4]:锁机|[F5]:付款[F6]:钱箱|[F9]:商品|[Esc]:退出";
inline constexpr const char* totals_key_help = "[*]:数量|[/]:折扣|[+]:付款|[-]:钱箱|[F3]:退货";
inline constexpr const char* key_help_box_text =
    "[Shift+F1]:打印明细|[Shift+F2]:打印设置|[Shift+F3]:客显设置|[Shift+F4]:界面颜色|[Shift+F5]:修改密码|"
    "[Shift+F6]:补打小票|[Shift+F7]:兑换赠品|[Ctrl+F1]:操作平台|[Ctrl+F2]:会员|[Ctrl+F4]:去除会员|[Ctrl+F7]:营"
    "业员|[F8]:编辑商品|[Ctrl+F11]:导购员|[Ctrl+F12]:客户|[Ctrl+M]:最小化";

// The items of the pop-up menu 系统功能 with their shortcut labels; an
// empty name is a separator.
extern const std::span<const std::pair<const char*, const char*>> system_menu_items;

} // namespace till
