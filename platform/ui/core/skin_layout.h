// The window skin's layout rule, shared by every skinned dialog: the frame
// panel 界面外形父窗 fills the window with its designed margin, the
// background panel 界面外形背景 fills the frame below the title strip, the
// close button 界面外形关闭 keeps to the frame's right edge and the title
// label 界面外形标题 reaches up to the close button.
#pragma once

namespace platform::ui {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Geometry of the four skin controls; frame within the window, the other
// three within the frame.
struct SkinGeometry {
    Rect frame;        // 界面外形父窗
    Rect background;   // 界面外形背景
    Rect close;        // 界面外形关闭
    Rect title;        // 界面外形标题

    friend bool operator==(const SkinGeometry&, const SkinGeometry&) = default;
};

// The geometry for a window of width x height, the designed geometry
// giving every value the rule does not change:
//   frame width = W - 2 x frame left, frame height = H - 2 x frame top;
//   background width = frame width - 2 x its left,
//   background height = frame height - its top - its left;
//   close left = frame width - close width - close top;
//   title width = close left - title left.
// Results are not clamped: a window smaller than its design gives negative
// sizes, which the caller shows as empty.
SkinGeometry layout_skin(int width, int height, const SkinGeometry& designed);

// The designed skin of the system's dialogs: frame at (2, 2), title at
// (1, 1) 15 high, close button 15 x 15 at top 1, background at (1, 16).
SkinGeometry standard_skin_design();

} // namespace platform::ui
