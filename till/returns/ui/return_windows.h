// Installs the sales-return window (F3, 销售退货) and the gift-redemption
// window (Shift+F7, 兑换赠品) into the main till window.
#pragma once

namespace till { void install_return_windows(); } // namespace till
