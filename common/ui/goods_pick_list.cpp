/*
 * Fills a list with the goods matching the text held in chooser_result and lets the operator pick
 * one back into it. The constructor does all the work before any showing: it connects, fills the
 * list under the busy popup and clears chooser_result. It sets closed_at_once_ when the connection
 * fails or no row comes back. pick_goods_from_list shows the window only when that flag is unset
 * and returns whatever chooser_result then holds.
 */
#include "common/ui/goods_pick_list.h"

#include "common/choosers.h"
#include "common/connection.h"
#include "common/data_access.h"
#include "common/messages.h"
#include "common/ui/document_chooser.h"
#include "platform/ui/busy_popup.h"
#include "platform/ui/list_view.h"
#include "platform/ui/qt_platform.h"

#include <QKeyEvent>
#include <QPushButton>

namespace common {

namespace {

// The list's row picture.
constexpr int goods_row_picture = 13;

platform::ui::SkinGeometry pick_list_skin() {
    return platform::ui::layout_skin(GoodsPickList::design_width, GoodsPickList::design_height,
                                     platform::ui::standard_skin_design());
}

void add_column(platform::ui::ListModel& list, const char* title, int width) {
    platform::ui::ListColumn column;
    column.title = title;
    column.width = width;
    list.add_column(column);
}

} // namespace

GoodsPickList::GoodsPickList(QWidget* parent) : SkinnedDialog(parent, pick_list_skin()) {
    resize(design_width, design_height);
    setWindowColour(chooser_window_colour());
    QWidget* panel = background();

    超级列表框1 = new platform::ui::ListView(panel);
    超级列表框1->setObjectName(QStringLiteral("超级列表框1"));
    // The list fills the panel less a margin: 480 - 16 = 464 wide and 320 - 28 = 292 high.
    超级列表框1->setGeometry(4, 4, design_width - 16, design_height - 28);
    platform::ui::ListModel& list = 超级列表框1->list();
    add_column(list, "*", 40);
    add_column(list, "商品编号", 120);
    add_column(list, "商品名称", 200);
    add_column(list, "单位", 80);
    // Double click or Enter on a row goes through choose, which reads the current row rather than
    // the signal's argument.
    connect(超级列表框1, &platform::ui::ListView::rowActivated, this, [this](int) { choose(); });

    按钮1 = new QPushButton(panel);
    按钮1->setObjectName(QStringLiteral("按钮1"));
    按钮1->hide();

    layoutSkin();
    platform::ui::centre_on_screen(this);

    if (!connect_window_database(db_)) {
        closed_at_once_ = true;
        return;
    }
    platform::ui::show_busy_window(nullptr, 按钮1);
    load_keyword_list(db_, object_table_name(db_, "商品"), list, chooser_result(), goods_row_picture);
    // Row 0 becomes current, so Enter picks the first match at once; an empty list gets -1.
    list.set_current_row(list.row_count() > 0 ? 0 : -1);
    // chooser_result is cleared only after load_keyword_list has read the typed text from it, so
    // only choose can put a value back.
    chooser_result().clear();
    // An empty message shows nothing; it takes the busy popup away.
    show_message("", message_info);

    if (list.row_count() == 0) {
        closed_at_once_ = true;
        // The window is rejected before it is ever shown, and closedAtOnce tells the caller to
        // skip show_modal.
        reject();
        return;
    }
    超级列表框1->setFocus();
}

void GoodsPickList::choose() {
    const platform::ui::ListModel& list = 超级列表框1->list();
    const int row = list.current_row();
    // With no current row nothing is stored and the window stays open.
    if (row < 0) return;
    chooser_result() = list.cell(row, "商品编号");
    accept();
}

void GoodsPickList::keyPressEvent(QKeyEvent* event) {
    // Only a bare Esc closes the window; with a modifier the key goes to the base dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

std::string pick_goods_from_list(const std::string& code) {
    chooser_result() = code;
    GoodsPickList window;
    if (!window.closedAtOnce()) platform::ui::show_modal(window);
    return chooser_result();
}

} // namespace common
