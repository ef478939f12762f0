/*
 * Computes the skin controls' geometry for a window size from a designed geometry, and builds the
 * standard design by laying it out for a 423 x 186 window.
 */
#include "platform/ui/core/skin_layout.h"

namespace platform::ui {

SkinGeometry layout_skin(int width, int height, const SkinGeometry& designed) {
    SkinGeometry g = designed;
    g.frame.width = width - 2 * designed.frame.left;
    g.frame.height = height - 2 * designed.frame.top;
    g.background.width = g.frame.width - 2 * designed.background.left;
    g.background.height = g.frame.height - designed.background.top - designed.background.left;
    g.close.left = g.frame.width - designed.close.width - designed.close.top;
    g.title.width = g.close.left - designed.title.left;
    return g;
}

SkinGeometry standard_skin_design() {
    SkinGeometry g;
    g.frame = {2, 2, 0, 0};
    g.title = {1, 1, 0, 15};
    g.close = {0, 1, 15, 15};
    g.background = {1, 16, 0, 0};
    // Gives a frame of 419 x 182, a background of 417 x 165, the close button at left 403 and a
    // title 402 wide.
    return layout_skin(423, 186, g);
}

} // namespace platform::ui
