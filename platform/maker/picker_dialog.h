// The window of the maker's pickers: a search box, the list of what the
// picker offers and OK / Cancel. Enter in the search box searches again
// and moves to the list, or chooses the row when only one is left; Enter or a double click on a row, or OK with a
// row selected, chooses it; Cancel, Esc and the close button choose
// nothing. Characters typed into the list (a barcode scanned while the
// picker is open) are kept, with the Enter that ends them, for the caller
// (platform::ui::take_typed_ahead); they neither jump in the list nor
// choose a row.
#pragma once

#include "platform/maker/pickers.h"
#include "platform/ui/skinned_dialog.h"

#include <functional>
#include <string>

class QLineEdit;

namespace platform::ui {
class ListView;
class PictureButton;
} // namespace platform::ui

namespace platform::maker {

class PickerDialog : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    using Search = std::function<PickerList(const std::string& search)>;

    static constexpr int design_width = 560;
    static constexpr int design_height = 380;

    // `rows` is what the list shows first; `search` gives the rows for what
    // is typed into the search box, which starts with `initial_search`.
    PickerDialog(const QString& title, PickerList rows, Search search, const QString& initial_search = {},
                 QWidget* parent = nullptr);

    // The chosen row's reply; empty while nothing was chosen.
    const std::string& reply() const { return reply_; }

    QLineEdit* searchBox() const { return 查找框; }
    // What a scanner typed into the list (characters and its Enter), which
    // is no choice here: kept for the caller when the picker closes.
    const std::string& typedAhead() const { return typed_ahead_; }
    platform::ui::ListView* list() const { return 列表框; }

    // Searches with the search box's text and shows the result.
    void search();
    // Chooses the list's current row and closes; nothing without one.
    void choose();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void skinLaidOut(const platform::ui::SkinGeometry& geometry) override;

private:
    void showRows(const PickerList& rows);
    // The search box, the list and the buttons for the window's width.
    void lay_out_controls();
    // Wider, when the list's columns need more than it has.
    void widen_to_columns();

    Search search_;
    PickerList rows_;
    std::string reply_;
    std::string typed_ahead_;
    bool scanning_ = false;   // characters came since the last Enter

    QLineEdit* 查找框 = nullptr;
    platform::ui::ListView* 列表框 = nullptr;
    platform::ui::PictureButton* 确定按钮 = nullptr;
    platform::ui::PictureButton* 取消按钮 = nullptr;
};

// A picker's question: when `may_answer_at_once` and the rows leave no
// choice (none or one), their answer without a window; otherwise the
// dialog, modally, and the reply of what was chosen.
std::string ask_picker(const QString& title, const PickerList& rows, const PickerDialog::Search& search,
                       const std::string& initial_search, bool may_answer_at_once);

} // namespace platform::maker
