// The record editor window "编辑记录" over the sale grid, offscreen.
#include "common/ui/record_editor.h"

#include "modal_driver.h"
#include "platform/ui/picture_button.h"
#include "sale_grid.h"
#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <gtest/gtest.h>

#include <cstdlib>

namespace record_editor_test {
namespace {

using common::RecordEditor;
using platform::ui::ListModel;

// Columns are counted from 1, as box.column and the column constants are, while edits() is indexed
// from 0, so column 1 gives edits()[0].
QLineEdit* edit_of(const RecordEditor& editor, int column) {
    return editor.edits()[static_cast<std::size_t>(column - 1)];
}

// validate takes its text and cursor by reference, so it gets copies. A box without a validator
// counts as refusing any text, and Intermediate counts as accepted, because only Invalid fails.
bool accepts(QLineEdit* edit, const QString& text) {
    QString copy = text;
    int position = 0;
    return edit->validator() && edit->validator()->validate(copy, position) != QValidator::Invalid;
}

// Row 1 with 商品编号 locked shows ten rows, so the window is 9 * 22 + 128 = 326 high and 383 wide.
// The background is 4 + 2 narrower and 4 + 17 lower, 377 by 305, and 图片框1 matches it.
TEST(RecordEditorWindow, BuildsOneRowPerShownColumnAndSizesItself) {
    testsupport::qt_app();
    ListModel grid;
    make_sale_grid(grid);
    RecordEditor editor(grid, 1, goods_number);

    EXPECT_EQ(editor.windowTitle(), QStringLiteral("编辑记录"));
    EXPECT_EQ(editor.size(), QSize(383, 9 * 22 + 128));
    const QWidget* picture = editor.findChild<QWidget*>(QStringLiteral("图片框1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), editor.background()->size());
    EXPECT_EQ(editor.background()->size(), QSize(383 - 4 - 2, 9 * 22 + 128 - 4 - 17));
    EXPECT_EQ(editor.okButton()->objectName(), QStringLiteral("按钮1"));
    EXPECT_EQ(editor.okButton()->geometry(), QRect(290, 10, 80, 22));
    // The frame stands in the middle of the available screen area, allowing one pixel for rounding
    // on each axis.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(std::abs(editor.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(editor.frameGeometry().center().y() - screen.center().y()), 1);

    ASSERT_EQ(editor.edits().size(), 14u);
    ASSERT_EQ(editor.labels().size(), 14u);
    for (const common::RecordEditorBox& box : editor.layout().boxes) {
        SCOPED_TRACE(box.title);
        QLineEdit* edit = edit_of(editor, box.column);
        const QLabel* label = editor.labels()[static_cast<std::size_t>(box.column - 1)];
        // Each edit sits at x 136 and its label at x 32, 100 wide, both taking the box's top and
        // height, so a hidden box gives both zero height.
        EXPECT_EQ(edit->geometry(), QRect(136, box.top, box.width, box.height));
        EXPECT_EQ(label->geometry(), QRect(32, box.top, 100, box.height));
        EXPECT_EQ(label->text().toStdString(), box.title);
        EXPECT_EQ(edit->isEnabled(), box.enabled());
        if (box.hidden) {
            // Blank and masked: nothing of a hidden column shows.
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        } else {
            EXPECT_EQ(edit->text().toStdString(), grid.cell(1, box.column));
            EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
        }
        // A box is right-aligned exactly when the layout marks its column numeric.
        EXPECT_EQ(bool(edit->alignment() & Qt::AlignRight), box.numeric);
    }
    // A numeric box takes numbers only.
    EXPECT_TRUE(accepts(edit_of(editor, quantity), QStringLiteral("-12.5")));
    EXPECT_FALSE(accepts(edit_of(editor, quantity), QStringLiteral("12a")));
    // A text box has no validator at all, so accepts would report false for any text put to it.
    EXPECT_EQ(edit_of(editor, note)->validator(), nullptr);
}

// With 商品编号 widened to 90 it is shown, with row 0's text and the full row height of 20, yet stays
// disabled because it is the locked column.
TEST(RecordEditorWindow, TheLockedColumnCannotBeChangedAndTheNoteCan) {
    testsupport::qt_app();
    ListModel grid;
    make_sale_grid(grid);
    grid.set_column_width(goods_number, 90);
    RecordEditor editor(grid, 0, goods_number);
    EXPECT_FALSE(edit_of(editor, goods_number)->isEnabled());
    EXPECT_EQ(edit_of(editor, goods_number)->text(), QStringLiteral("SP0001"));
    EXPECT_EQ(edit_of(editor, goods_number)->height(), 20);
    EXPECT_TRUE(edit_of(editor, note)->isEnabled());
}

// Each editor lives in its own block, so it is destroyed before the grid is checked. The close
// button leaves row 0 untouched; OK writes the same two edits.
TEST(RecordEditorWindow, OkWritesTheRowBackAndTheCloseButtonDiscardsIt) {
    testsupport::qt_app();
    ListModel grid;
    make_sale_grid(grid);
    const ListModel before = grid;
    {
        RecordEditor editor(grid, 0, goods_number);
        editor.show();
        edit_of(editor, note)->setText(QStringLiteral("换包装"));
        edit_of(editor, quantity)->setText(QStringLiteral("3"));
        editor.closeButton()->click();
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(editor.result(), QDialog::Rejected);
    }
    for (int c = 0; c < grid.column_count(); ++c) EXPECT_EQ(grid.cell(0, c), before.cell(0, c)) << c;
    {
        RecordEditor editor(grid, 0, goods_number);
        editor.show();
        edit_of(editor, note)->setText(QStringLiteral("换包装"));
        edit_of(editor, quantity)->setText(QStringLiteral("3"));
        editor.okButton()->click();
        EXPECT_FALSE(editor.isVisible());
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    EXPECT_EQ(grid.cell(0, note), "换包装");
    EXPECT_EQ(grid.cell(0, quantity), "3");
    // The hidden columns keep what they held, though their boxes were blank.
    EXPECT_EQ(grid.cell(0, spec_number), "GG01");
    EXPECT_EQ(grid.cell(0, goods_number), "SP0001");
    EXPECT_EQ(grid.cell(0, expires), "2010-1-1");
    // The hidden column keeps its zero width after OK, though the other columns may widen.
    EXPECT_EQ(grid.column_width(goods_number), 0);
}

// when_modal is set up before each opener, because the opener blocks in the window's own loop
// until the queued action presses OK.
TEST(RecordEditorWindow, OpenersEditTheCurrentOrTheGivenRow) {
    testsupport::qt_app();
    ListModel grid;
    make_sale_grid(grid);
    grid.set_column_width(goods_number, 90);
    grid.set_current_row(1);

    testsupport::when_modal<RecordEditor>([](RecordEditor& editor) {
        EXPECT_EQ(editor.layout().row, 1);
        EXPECT_FALSE(edit_of(editor, goods_number)->isEnabled());
        edit_of(editor, note)->setText(QStringLiteral("改"));
        editor.okButton()->click();
    });
    // The current row, set to 1 above, is the one edited, with 商品编号 locked.
    common::open_record_editor(grid, goods_number);
    EXPECT_EQ(grid.cell(1, note), "改");

    // The row editor: the given row, nothing locked.
    testsupport::when_modal<RecordEditor>([](RecordEditor& editor) {
        EXPECT_EQ(editor.layout().row, 0);
        EXPECT_TRUE(edit_of(editor, goods_number)->isEnabled());
        edit_of(editor, goods_number)->setText(QStringLiteral("SP0100"));
        editor.okButton()->click();
    });
    // Row 0 is given explicitly and nothing is locked, so the goods number can change there while
    // row 1 keeps SP0002.
    common::open_row_editor(grid, 0);
    EXPECT_EQ(grid.cell(0, goods_number), "SP0100");
    EXPECT_EQ(grid.cell(1, goods_number), "SP0002");

    // Without a row to edit nothing opens.
    grid.set_current_row(-1);
    {
        // The guard's zero-delay timer would reject any modal window that opened. processEvents
        // lets that timer run even when nothing opened, so opened() is read only after it had its
        // chance.
        testsupport::ModalGuard guard;
        common::open_record_editor(grid, goods_number);
        // With the current row at -1 this form has no row, and row 5 is expected to count as no
        // row either.
        common::open_row_editor(grid);
        common::open_row_editor(grid, 5);
        QApplication::processEvents();
        EXPECT_FALSE(guard.opened());
    }
}

} // namespace
} // namespace record_editor_test
