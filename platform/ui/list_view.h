// The Qt view of a ListModel: the report-style list and the grid.
//
// The view shows what the model holds and follows its changes: column
// titles, alignment and widths (a width of 0 hides the column, its cells
// never show), the row titles in column 0 with the row's picture from the
// view's picture set, the font, visibility, and the current row, which is
// kept the same both ways. A column the user resizes writes its width back
// into the model. While attached, the model measures texts with the view's
// font, so fit_column_to_contents fits what is on screen.
//
// Report look: whole rows are selected, nothing is edited. Grid look: grid
// lines, and the cells of columns 1 and up can be edited (F2, or a click on
// the current row); what is typed goes into the model.
#pragma once

#include "platform/ui/core/list_model.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QTableView>

#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

// The Qt item model over a ListModel; one per view.
class ListItemModel : public QAbstractTableModel, private ListObserver {
    Q_OBJECT
public:
    explicit ListItemModel(QObject* parent = nullptr);
    ~ListItemModel() override;

    void setListModel(ListModel* model);
    ListModel* listModel() const { return model_; }
    void setPictures(const QList<QIcon>& pictures);
    const QList<QIcon>& pictures() const { return pictures_; }
    void setEditable(bool editable);
    // True between the "about to" and the "done" of a change of rows or columns.
    bool changingStructure() const { return structure_depth_ > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void currentRowChanged(int row);      // the model's current row changed
    void columnChanged(int column);       // a column's title, width, alignment or kind
    void structureChanged();              // rows or columns inserted, removed or reset
    void appearanceChanged();             // font, visibility or tag
    void listModelDestroyed();            // the ListModel shown has ended

private:
    void rows_about_to_be_inserted(int first, int last) override;
    void rows_inserted(int first, int last) override;
    void rows_about_to_be_removed(int first, int last) override;
    void rows_removed(int first, int last) override;
    void columns_about_to_be_inserted(int first, int last) override;
    void columns_inserted(int first, int last) override;
    void columns_about_to_be_removed(int first, int last) override;
    void columns_removed(int first, int last) override;
    void about_to_reset() override;
    void reset_done() override;
    void cell_changed(int row, int column) override;
    void row_changed(int row) override;
    void column_changed(int column) override;
    void current_row_changed(int row) override;
    void appearance_changed() override;
    void model_destroyed() override;

    ListModel* model_ = nullptr;
    QList<QIcon> pictures_;
    bool editable_ = false;
    int structure_depth_ = 0;
};

class ListView : public QTableView {
    Q_OBJECT
public:
    enum class Look { Report, Grid };

    // The view starts with a model of its own and the standard picture set.
    explicit ListView(QWidget* parent = nullptr, Look look = Look::Report);
    ~ListView() override;

    // The model shown (the view's own one unless another was set).
    ListModel& list() { return *model_; }
    const ListModel& list() const { return *model_; }
    // Shows another model (not owned; it must outlive the view or be
    // destroyed first, which detaches it). nullptr goes back to the view's
    // own model.
    void setListModel(ListModel* model);
    ListItemModel* itemModel() const { return items_; }

    void setLook(Look look);
    Look look() const { return look_; }

    // The picture set; a row's picture index selects from it.
    void setPictures(const QList<QIcon>& pictures);
    const QList<QIcon>& pictures() const;
    // The program's 30 list pictures of 16 x 16 pixels.
    static QList<QIcon> standardPictures();

signals:
    void currentRowChanged(int row);
    // Double click or Enter on a row.
    void rowActivated(int row);
    // A column's width or title changed, or columns came or went.
    void columnLayoutChanged();

private:
    void attach(ListModel* model);
    void detach();
    void applyColumns();
    void applyColumn(int column);
    void applyCurrentRow();
    void applyAppearance();

    ListModel own_;
    ListModel* model_ = &own_;
    ListItemModel* items_;
    Look look_;
    QFont designed_font_;
    bool hidden_by_model_ = false;
    bool applying_ = false;
    std::vector<std::pair<std::string, int>> applied_columns_;   // title, width
};

} // namespace platform::ui
