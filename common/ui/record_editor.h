// The record editor "编辑记录": one row of a grid edited as a form, one
// labelled edit box per column (built from the grid's own columns when the
// dialog opens). OK writes the boxes back into the row; the close button
// discards them. What goes where is computed by layout_record_editor
// (common/record_editor_layout.h); this is its window.
#pragma once

#include "common/record_editor_layout.h"
#include "platform/ui/skinned_dialog.h"

#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace platform::ui { class ListModel; }

namespace common {

class RecordEditor : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    // Edits row `row` of the grid; `locked_column` is shown but cannot be
    // changed. The grid must outlive the dialog.
    RecordEditor(platform::ui::ListModel& grid, int row, std::optional<int> locked_column, QWidget* parent = nullptr);

    const RecordEditorLayout& layout() const { return layout_; }
    // Entry k belongs to grid column k + 1.
    const std::vector<QLineEdit*>& edits() const { return edits_; }
    const std::vector<QLabel*>& labels() const { return labels_; }
    QPushButton* okButton() const { return ok_; }

    // 按钮1 "确定(&O)": writes the row back and closes.
    void confirm();

protected:
    void skinLaidOut(const platform::ui::SkinGeometry& geometry) override;

private:
    platform::ui::ListModel& grid_;
    RecordEditorLayout layout_;
    QWidget* picture_ = nullptr; // 图片框1
    QPushButton* ok_ = nullptr;
    std::vector<QLineEdit*> edits_;
    std::vector<QLabel*> labels_;
};

// Opens the editor modally on the grid's current row, with `locked_column`
// read-only; nothing happens when the grid has no current row. The caller
// reads the row back from the grid afterwards.
void open_record_editor(platform::ui::ListModel& grid, std::optional<int> locked_column = std::nullopt);

// Opens the editor modally on `row` (the current row when not given), with
// no locked column; nothing happens when there is no such row.
void open_row_editor(platform::ui::ListModel& grid, std::optional<int> row = std::nullopt);

} // namespace common
