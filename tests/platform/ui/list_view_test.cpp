#include "platform/ui/list_view.h"

#include "tests/support/qt_test_app.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::ui::Alignment;
using platform::ui::ListModel;
using platform::ui::ListView;

namespace {

class ListViewTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::qt_app();
        view = std::make_unique<ListView>();
        view->resize(600, 300);
        ListModel& list = view->list();
        list.add_column({"*", Alignment::Left, 20, 0});
        list.add_column({"商品编号", Alignment::Left, 80, 0});
        list.add_column({"成本单价", Alignment::Right, 0, platform::ui::numeric_kind});
        list.add_column({"数量", Alignment::Right, 60, platform::ui::numeric_kind});
        for (int r = 0; r < 4; ++r) {
            const int row = list.add_row(std::to_string(r + 1), r == 3 ? -1 : r);
            list.set_cell(row, "商品编号", "G00" + std::to_string(r));
            list.set_cell(row, "成本单价", "5.00");
            list.set_cell(row, "数量", std::to_string(r + 1));
        }
        view->show();
    }

    QString shown(int row, int column, int role = Qt::DisplayRole) const {
        return view->model()->data(view->model()->index(row, column), role).toString();
    }

    std::unique_ptr<ListView> view;
};

TEST_F(ListViewTest, ShowsTitlesWidthsAlignmentAndPictures) {
    QAbstractItemModel* items = view->model();
    ASSERT_EQ(items->rowCount(), 4);
    ASSERT_EQ(items->columnCount(), 4);
    EXPECT_EQ(items->headerData(1, Qt::Horizontal).toString(), QStringLiteral("商品编号"));
    EXPECT_EQ(shown(2, 0), QStringLiteral("3"));
    EXPECT_EQ(shown(2, 1), QStringLiteral("G002"));
    EXPECT_EQ(view->columnWidth(0), 20);
    EXPECT_EQ(view->columnWidth(1), 80);
    EXPECT_EQ(view->columnWidth(3), 60);
    EXPECT_EQ(items->data(items->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(items->data(items->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);

    // Row pictures from the picture set, in column 0 only; -1 and an index
    // past the set show none.
    EXPECT_EQ(view->pictures().size(), 30);
    EXPECT_FALSE(items->data(items->index(1, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(items->data(items->index(1, 1), Qt::DecorationRole).isValid());
    EXPECT_FALSE(items->data(items->index(3, 0), Qt::DecorationRole).isValid());
    view->list().set_picture(3, 30);
    EXPECT_FALSE(items->data(items->index(3, 0), Qt::DecorationRole).isValid());
}

TEST_F(ListViewTest, AHiddenColumnIsBlankOnScreenButKeepsItsCells) {
    EXPECT_TRUE(view->isColumnHidden(2));
    EXPECT_EQ(shown(0, 2), QString());
    EXPECT_EQ(shown(0, 2, Qt::EditRole), QStringLiteral("5.00"));
    EXPECT_EQ(view->list().cell(0, "成本单价"), "5.00");

    int layout_changes = 0;
    QObject::connect(view.get(), &ListView::columnLayoutChanged, [&] { ++layout_changes; });
    view->list().set_column_width(2, 70);
    EXPECT_FALSE(view->isColumnHidden(2));
    EXPECT_EQ(view->columnWidth(2), 70);
    EXPECT_EQ(shown(0, 2), QStringLiteral("5.00"));

    view->list().set_column_width(1, 0);
    EXPECT_TRUE(view->isColumnHidden(1));
    EXPECT_EQ(shown(0, 1), QString());
    EXPECT_EQ(view->list().column_width(1), 0);   // hiding did not write a width back
    EXPECT_EQ(layout_changes, 2);

    // A column the user drags wider writes its width into the model.
    view->horizontalHeader()->resizeSection(3, 95);
    EXPECT_EQ(view->list().column_width(3), 95);

    // A column blanked for this user keeps its place and its cells; the
    // view shows it empty.
    view->list().set_column_blanked(3, true);
    EXPECT_FALSE(view->isColumnHidden(3));
    EXPECT_EQ(shown(0, 3), QString());
    EXPECT_EQ(view->list().cell(0, "数量"), "1");
    view->list().set_column_blanked(3, false);
    EXPECT_EQ(shown(0, 3), QStringLiteral("1"));
}

TEST_F(ListViewTest, TheCurrentRowIsTheSameInModelAndView) {
    std::vector<int> changes;
    QObject::connect(view.get(), &ListView::currentRowChanged, [&](int row) { changes.push_back(row); });
    view->list().set_current_row(2);
    EXPECT_EQ(view->currentIndex().row(), 2);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(2, {}));

    // The user moves the selection.
    view->setCurrentIndex(view->model()->index(1, 1));
    EXPECT_EQ(view->list().current_row(), 1);
    EXPECT_EQ(changes, (std::vector<int>{2, 1}));

    // Rows inserted above move the current row with its line.
    view->list().insert_row(0, "0");
    EXPECT_EQ(view->list().current_row(), 2);
    EXPECT_EQ(view->currentIndex().row(), 2);

    // Removing the current row leaves none, in the view too (Qt alone would
    // move to a neighbour).
    view->list().remove_row(2);
    EXPECT_EQ(view->list().current_row(), -1);
    EXPECT_FALSE(view->selectionModel()->hasSelection());

    view->list().set_current_row(3);
    view->list().clear_rows();
    EXPECT_EQ(view->list().current_row(), -1);
    EXPECT_FALSE(view->selectionModel()->hasSelection());
}

TEST_F(ListViewTest, EnterOnARowActivatesIt) {
    std::vector<int> activated;
    QObject::connect(view.get(), &ListView::rowActivated, [&](int row) { activated.push_back(row); });
    view->list().set_current_row(1);
    view->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_EQ(activated, std::vector<int>{1});
}

TEST_F(ListViewTest, OnlyTheGridLookEditsCellsAndTheRowTitleNever) {
    QAbstractItemModel* items = view->model();
    EXPECT_FALSE(items->flags(items->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(items->setData(items->index(0, 1), QStringLiteral("X")));
    EXPECT_EQ(view->list().cell(0, 1), "G000");

    view->setLook(ListView::Look::Grid);
    EXPECT_TRUE(items->flags(items->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(items->flags(items->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(items->setData(items->index(0, 3), QStringLiteral("12.5")));
    EXPECT_EQ(view->list().cell(0, "数量"), "12.5");
    EXPECT_FALSE(items->setData(items->index(0, 0), QStringLiteral("99")));
    EXPECT_EQ(view->list().row_title(0), "1");
}

TEST_F(ListViewTest, FittingMeasuresWithTheViewsFont) {
    const QFontMetrics metrics = view->fontMetrics();
    view->list().set_cell(2, 1, "可口可乐 500ml");
    view->list().fit_column_to_contents(1);
    EXPECT_EQ(view->list().column_width(1), metrics.horizontalAdvance(QStringLiteral("可口可乐 500ml")) + 12);
    EXPECT_EQ(view->columnWidth(1), view->list().column_width(1));

    // The font the grid loader sets is the view's font.
    view->list().set_font("宋体", 20);
    EXPECT_EQ(view->font().pointSize(), 20);
    EXPECT_EQ(view->list().text_width("WWW"), view->fontMetrics().horizontalAdvance(QStringLiteral("WWW")));
}

TEST_F(ListViewTest, FollowsVisibilityBatchesAndAModelOfItsOwn) {
    view->list().set_visible(false);
    EXPECT_TRUE(view->isHidden());
    view->list().set_visible(true);
    EXPECT_FALSE(view->isHidden());

    // Hidden before a batch and shown again inside it, as the grid loader
    // fills a list: the view shows once the batch ends.
    view->list().set_visible(false);
    {
        ListModel::Batch batch(view->list());
        view->list().set_visible(true);
    }
    EXPECT_FALSE(view->isHidden());

    {
        ListModel::Batch batch(view->list());
        view->list().clear_rows();
        for (int r = 0; r < 50; ++r)
            view->list().set_cell(view->list().add_row(std::to_string(r + 1)), 1, "B" + std::to_string(r));
        view->list().set_column_width(1, 0);
    }
    EXPECT_EQ(view->model()->rowCount(), 50);
    EXPECT_EQ(shown(49, 0), QStringLiteral("50"));
    EXPECT_TRUE(view->isColumnHidden(1));

    // Hidden before a batch and shown inside it, where the model tells
    // nobody: the reset at the batch's end shows the view again.
    view->list().set_visible(false);
    {
        ListModel::Batch batch(view->list());
        view->list().set_cell(0, 1, "B0");
        view->list().set_visible(true);
    }
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isVisible());

    // Another model, ended before the view: the view goes back to its own.
    {
        ListModel other;
        other.add_column({"*", Alignment::Left, 20, 0});
        other.add_row("x");
        view->setListModel(&other);
        EXPECT_EQ(&view->list(), &other);
        EXPECT_EQ(view->model()->rowCount(), 1);
    }
    EXPECT_EQ(view->model()->rowCount(), 50);
    view->list().set_current_row(10);
    EXPECT_EQ(view->currentIndex().row(), 10);

    // And a model that outlives the view is left without its view's hooks.
    ListModel outliving;
    outliving.add_column({"*", Alignment::Left, 20, 0});
    view->setListModel(&outliving);
    view.reset();
    outliving.add_row("still fine");
    EXPECT_EQ(outliving.text_width("AB"), 14);
}

} // namespace
