// The goods pick list: the goods whose number, name or unit contain what
// the cashier typed, for goods entry when the warehouse is short.
//
// The typed text comes in through chooser_result (common/choosers.h); on
// creation the window connects its database component
// (connect_window_database: the program's own connection once the main
// window runs; before that a failure ends the program), shows the busy popup while it fills its list, empties
// chooser_result and closes at once when nothing matches. Choosing a row
// (double click or Enter) puts its 商品编号 into chooser_result and closes
// the window; closing it any other way leaves chooser_result empty.
#pragma once

#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"

#include <string>

class QKeyEvent;
class QPushButton;

namespace platform::ui { class ListView; }

namespace common {

class GoodsPickList : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 480;
    static constexpr int design_height = 320;

    explicit GoodsPickList(QWidget* parent = nullptr);

    // Nothing matched: the window closed at once and must not be shown.
    bool closedAtOnce() const { return closed_at_once_; }

    // Chooses the list's current row; nothing without one.
    void choose();

    platform::ui::ListView* 超级列表框1;
    QPushButton* 按钮1;   // hidden: the busy popup disables it while the list fills

protected:
    // Esc closes the list with nothing chosen.
    void keyPressEvent(QKeyEvent* event) override;

private:
    platform::db::Database db_;
    bool closed_at_once_ = false;
};

// Opens the goods pick list for the typed code and returns the chosen goods
// number, or "" when nothing was chosen (or nothing matched).
std::string pick_goods_from_list(const std::string& code);

} // namespace common
