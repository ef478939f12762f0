/*
 * Puts a ListModel in a QTableView. ListItemModel observes the ListModel, turns each of its
 * notifications into Qt's begin/end calls or one of its own signals, and serves cells, pictures
 * and headers from the model. ListView owns one ListItemModel and attaches either its own
 * ListModel or one given to it, then copies the model's columns, current row, font and visibility
 * onto the widget. A selection the user makes and a column the user resizes are written back into
 * the model. The applying_ flag and the structure depth block those write-backs while the view or
 * a structural change is moving things itself.
 */
#include "platform/ui/list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>

namespace platform::ui {

namespace {

// Text is always centred vertically; Left falls through to the left-aligned result below the
// switch.
Qt::Alignment qt_alignment(Alignment alignment) {
    switch (alignment) {
    case Alignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Alignment::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Alignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// ------------------------------------------------------------ ListItemModel

ListItemModel::ListItemModel(QObject* parent) : QAbstractTableModel(parent) {}

ListItemModel::~ListItemModel() {
    // Leaves the model's observer list so the model never calls into a destroyed item model.
    if (model_) model_->remove_observer(this);
}

void ListItemModel::setListModel(ListModel* model) {
    // The raised depth makes the view ignore the selection and resize signals the reset sends. The
    // observer is swapped between the begin and end of the reset, so Qt never sees rows of the old
    // model after the begin.
    ++structure_depth_;
    beginResetModel();
    if (model_) model_->remove_observer(this);
    model_ = model;
    if (model_) model_->add_observer(this);
    endResetModel();
    --structure_depth_;
}

void ListItemModel::setPictures(const QList<QIcon>& pictures) {
    pictures_ = pictures;
    // Only column 0 shows pictures, so only its cells are refreshed. An empty model is skipped
    // because index(-1, 0) would be invalid.
    if (model_ && model_->row_count() > 0 && model_->column_count() > 0)
        emit dataChanged(index(0, 0), index(model_->row_count() - 1, 0), {Qt::DecorationRole});
}

void ListItemModel::setEditable(bool editable) { editable_ = editable; }

int ListItemModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no item has children, and with no model the table is empty.
    return parent.isValid() || !model_ ? 0 : model_->row_count();
}

int ListItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !model_ ? 0 : model_->column_count();
}

QVariant ListItemModel::data(const QModelIndex& index, int role) const {
    if (!model_ || !index.isValid()) return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A hidden or blanked column is blank on screen; its cells keep
        // their values.
        if (model_->column_width(column) == 0 || model_->column_blanked(column)) return {};
        return QString::fromStdString(model_->cell(row, column));
    // Editing starts from the cell's real value, even in a blanked column that shows nothing.
    case Qt::EditRole: return QString::fromStdString(model_->cell(row, column));
    case Qt::DecorationRole:
        if (column == 0) {
            // An index outside the picture set, negative included, shows no picture; with the 30
            // standard pictures, picture 30 shows nothing.
            const int picture = model_->picture(row);
            if (picture >= 0 && picture < pictures_.size()) return pictures_[picture];
        }
        return {};
    case Qt::TextAlignmentRole: return QVariant::fromValue(qt_alignment(model_->column_alignment(column)));
    default: return {};
    }
}

bool ListItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Accepts only edit-role writes to cells that flags() marks editable, so the report look never
    // writes into the model.
    if (!model_ || !index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    model_->set_cell(index.row(), index.column(), value.toString().toStdString());
    return true;
}

QVariant ListItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The vertical header, and any header while no model is set, keep Qt's defaults.
    if (!model_ || orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return QString::fromStdString(model_->column_title(section));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(qt_alignment(model_->column_alignment(section)));
    return {};
}

Qt::ItemFlags ListItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Column 0 holds the row titles and is never edited; the other columns become editable only
    // once setEditable(true) is called, which happens in the grid look.
    if (editable_ && index.column() > 0) flags |= Qt::ItemIsEditable;
    return flags;
}

void ListItemModel::rows_about_to_be_inserted(int first, int last) {
    // Each "about to" raises the depth and the matching "done" lowers it, so changingStructure()
    // stays true across nested changes until the outermost one ends.
    ++structure_depth_;
    beginInsertRows({}, first, last);
}

void ListItemModel::rows_inserted(int, int) {
    // The view's structureChanged handler runs only after this change's depth has been given back.
    endInsertRows();
    --structure_depth_;
    emit structureChanged();
}

void ListItemModel::rows_about_to_be_removed(int first, int last) {
    ++structure_depth_;
    beginRemoveRows({}, first, last);
}

void ListItemModel::rows_removed(int, int) {
    endRemoveRows();
    --structure_depth_;
    emit structureChanged();
}

void ListItemModel::columns_about_to_be_inserted(int first, int last) {
    ++structure_depth_;
    beginInsertColumns({}, first, last);
}

void ListItemModel::columns_inserted(int, int) {
    endInsertColumns();
    --structure_depth_;
    emit structureChanged();
}

void ListItemModel::columns_about_to_be_removed(int first, int last) {
    ++structure_depth_;
    beginRemoveColumns({}, first, last);
}

void ListItemModel::columns_removed(int, int) {
    endRemoveColumns();
    --structure_depth_;
    emit structureChanged();
}

void ListItemModel::about_to_reset() {
    ++structure_depth_;
    beginResetModel();
}

void ListItemModel::reset_done() {
    endResetModel();
    --structure_depth_;
    emit structureChanged();
}

void ListItemModel::cell_changed(int row, int column) {
    const QModelIndex changed = index(row, column);
    // No roles are named, so the views refresh every role of the cell.
    emit dataChanged(changed, changed);
}

void ListItemModel::row_changed(int row) {
    const QModelIndex changed = index(row, 0);
    // A row change reaches only column 0's picture.
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

void ListItemModel::column_changed(int column) {
    // A column's title, width or alignment touches both its header and all of its cells; the view
    // then reapplies the width through columnChanged.
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (model_ && model_->row_count() > 0) emit dataChanged(index(0, column), index(model_->row_count() - 1, column));
    emit columnChanged(column);
}

void ListItemModel::current_row_changed(int row) { emit currentRowChanged(row); }

void ListItemModel::appearance_changed() { emit appearanceChanged(); }

void ListItemModel::model_destroyed() {
    // The dead model is dropped first; the view then reattaches its own model when it gets
    // listModelDestroyed.
    setListModel(nullptr);
    emit listModelDestroyed();
}

// ----------------------------------------------------------------- ListView

ListView::ListView(QWidget* parent, Look look) : QTableView(parent), items_(new ListItemModel(this)), look_(look) {
    // Kept as the base every model font starts from, so a model that clears its font name or size
    // goes back to this font.
    designed_font_ = font();
    setModel(items_);
    items_->setPictures(standardPictures());

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->hide();
    // Row height is fixed; applyAppearance sets it from the current font.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A minimum of 1 lets the model set narrow widths; a width of 0 is handled by hiding the
    // column.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setLook(look);

    connect(items_, &ListItemModel::currentRowChanged, this, [this](int row) {
        applyCurrentRow();
        emit currentRowChanged(row);
    });
    connect(items_, &ListItemModel::columnChanged, this, [this](int column) { applyColumn(column); });
    connect(items_, &ListItemModel::structureChanged, this, [this] {
        // A reset (the end of a batch) may carry any change the batch kept
        // quiet, the model's visibility and font among them.
        applyAppearance();
        applyColumns();
        applyCurrentRow();
        // A batch reports its end as one reset, which may also carry a
        // change of visibility or font made while it ran (the grid loader
        // hides the list while it fills it).
        applyAppearance();
    });
    connect(items_, &ListItemModel::appearanceChanged, this, [this] { applyAppearance(); });
    // A shown model that ends is replaced by the view's own one, so model_ is never left dangling.
    connect(items_, &ListItemModel::listModelDestroyed, this, [this] { attach(&own_); });

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // Rows shifting under the selection are not the user's doing;
                // the model keeps its own current row then.
                if (applying_ || items_->changingStructure() || !items_->listModel()) return;
                items_->listModel()->set_current_row(current.isValid() ? current.row() : -1);
            });
    // Only a drag by the user reaches the model; widths that applyColumn sets, and any resize
    // during a structural change, are ignored.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (applying_ || items_->changingStructure() || !items_->listModel()) return;
        items_->listModel()->set_column_width(column, width);
    });
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit rowActivated(index.row());
    });

    // Attached last, so the first apply runs with every connection already in place.
    attach(&own_);
}

ListView::~ListView() {
    // Leave the model before this view's parts go, so nothing calls back
    // into a half-destroyed view.
    items_->disconnect(this);
    selectionModel()->disconnect(this);
    horizontalHeader()->disconnect(this);
    // Also clears the old model's text-measure hook, which captures this view.
    detach();
}

void ListView::setListModel(ListModel* model) {
    // Detaching first takes this view's measure hook and observer off the old model before the new
    // one is attached.
    detach();
    attach(model ? model : &own_);
}

void ListView::attach(ListModel* model) {
    model_ = model;
    items_->setListModel(model_);
    // The lambda reads fontMetrics() on each call, so it measures with whatever font
    // applyAppearance set last.
    model_->set_text_measure(
        [this](const std::string& text) { return fontMetrics().horizontalAdvance(QString::fromStdString(text)); });
    applyAppearance();
    applyColumns();
    applyCurrentRow();
}

void ListView::detach() {
    // Does nothing while no model is attached, so calling it twice does no harm.
    if (items_->listModel()) {
        items_->listModel()->set_text_measure({});
        items_->setListModel(nullptr);
    }
}

void ListView::setLook(Look look) {
    look_ = look;
    const bool grid = look == Look::Grid;
    items_->setEditable(grid);
    setShowGrid(grid);
    // In the grid look, F2 or a click on an already selected cell starts editing.
    setEditTriggers(grid ? (QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked)
                         : QAbstractItemView::NoEditTriggers);
}

void ListView::setPictures(const QList<QIcon>& pictures) { items_->setPictures(pictures); }

const QList<QIcon>& ListView::pictures() const { return items_->pictures(); }

QList<QIcon> ListView::standardPictures() {
    // Thirty small marks in distinct colours: a disc, a square and a
    // diamond, each in ten hues.
    static const QList<QIcon> pictures = [] {
        QList<QIcon> made;
        for (int i = 0; i < 30; ++i) {
            QPixmap picture(16, 16);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            // Ten hues 36 degrees apart, with the shape set by i / 10: i = 13 gives hue 108 and a
            // square.
            const QColor colour = QColor::fromHsv((i % 10) * 36, 200, 210);
            painter.setPen(colour.darker(150));
            painter.setBrush(colour);
            switch (i / 10) {
            case 0: painter.drawEllipse(QRectF(2.5, 2.5, 11, 11)); break;
            case 1: painter.drawRect(QRectF(2.5, 2.5, 11, 11)); break;
            default: {
                const QPointF diamond[4] = {{8, 1.5}, {14.5, 8}, {8, 14.5}, {1.5, 8}};
                painter.drawPolygon(diamond, 4);
                break;
            }
            }
            painter.end();
            made.append(QIcon(picture));
        }
        return made;
    }();
    return pictures;
}

void ListView::applyColumns() {
    const ListModel* model = items_->listModel();
    if (!model) return;
    // Collects each column's title and width. The signal fires only when this list differs from
    // the last one applied, which includes a change in the number of columns.
    std::vector<std::pair<std::string, int>> now;
    for (int c = 0; c < model->column_count(); ++c) {
        applyColumn(c);
        now.emplace_back(model->column_title(c), model->column_width(c));
    }
    if (now != applied_columns_) {
        applied_columns_ = std::move(now);
        emit columnLayoutChanged();
    }
}

void ListView::applyColumn(int column) {
    const ListModel* model = items_->listModel();
    if (!model || column < 0 || column >= model->column_count()) return;
    const int width = model->column_width(column);
    // Raised so the sectionResized handler does not write these widths back into the model.
    applying_ = true;
    if (width == 0) {
        setColumnHidden(column, true);
    } else {
        setColumnHidden(column, false);
        setColumnWidth(column, width);
    }
    applying_ = false;
    // Updates only columns already recorded; a new column is first recorded by applyColumns.
    if (column < static_cast<int>(applied_columns_.size())) {
        std::pair<std::string, int> now{model->column_title(column), width};
        if (applied_columns_[column] != now) {
            applied_columns_[column] = std::move(now);
            emit columnLayoutChanged();
        }
    }
}

void ListView::applyCurrentRow() {
    const ListModel* model = items_->listModel();
    QItemSelectionModel* selection = selectionModel();
    if (!model || !selection) return;
    const int row = model->current_row();
    applying_ = true;
    if (row < 0) {
        selection->clear();
    } else {
        // Keeps the column the cursor was in; if the columns have shrunk below it, falls back to
        // column 0.
        int column = currentIndex().isValid() ? currentIndex().column() : 0;
        if (column >= model->column_count()) column = 0;
        const QModelIndex target = items_->index(row, column);
        // Reselects only when needed, so an unchanged row sends no extra selection signals.
        if (selection->currentIndex() != target || !selection->isRowSelected(row))
            selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    applying_ = false;
}

void ListView::applyAppearance() {
    const ListModel* model = items_->listModel();
    if (!model) return;
    QFont shown = designed_font_;
    // An empty name or a size of 0 or less keeps the designed value; font_size 12 with the
    // designed family shows that family at 12 points.
    if (!model->font_name().empty()) shown.setFamily(QString::fromStdString(model->font_name()));
    if (model->font_size() > 0) shown.setPointSize(model->font_size());
    if (shown != font()) setFont(shown);
    // Rows are the font's height plus 6: a 16-pixel font gives 22-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    // Only what the model hid is shown again; a view hidden by its window
    // stays hidden.
    if (!model->visible() && !isHidden()) {
        hidden_by_model_ = true;
        hide();
    } else if (model->visible() && hidden_by_model_) {
        hidden_by_model_ = false;
        show();
    }
}

} // namespace platform::ui
