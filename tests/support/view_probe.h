// What a person sees of a window, read through the views and the painted
// pixels rather than the models behind them: the rows and columns a list
// shows, the texts of its cells, and whether a caption can be read (its
// text colour stands out from what is behind it).
#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace testsupport {

// A list a person can see: shown on screen, with room to show rows.
inline bool list_shown(const QTableView* view) {
    return view != nullptr && view->isVisible() && view->viewport()->width() > 0 && view->viewport()->height() > 0;
}

// The rows of a list a person sees (0 for a list that is not shown).
inline int shown_rows(const QTableView* view) {
    if (!list_shown(view) || view->model() == nullptr) return 0;
    QApplication::processEvents();
    int shown = 0;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (!view->isRowHidden(row) && view->rowHeight(row) > 0) ++shown;
    return shown;
}

// The titles of the columns a list shows, in order (hidden and zero-width
// columns left out).
inline std::vector<std::string> shown_columns(const QTableView* view) {
    std::vector<std::string> titles;
    if (!list_shown(view) || view->model() == nullptr) return titles;
    const QHeaderView* header = view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (view->isColumnHidden(column) || view->columnWidth(column) <= 0) continue;
        titles.push_back(view->model()->headerData(column, Qt::Horizontal).toString().toStdString());
    }
    return titles;
}

// The text a list shows in a cell, found by the column's title; empty when
// the column or row is not shown.
inline std::string shown_cell(const QTableView* view, int row, const std::string& column_title) {
    if (!list_shown(view) || view->model() == nullptr) return {};
    const QAbstractItemModel* model = view->model();
    if (row < 0 || row >= model->rowCount() || view->isRowHidden(row)) return {};
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString().toStdString() != column_title) continue;
        if (view->isColumnHidden(column) || view->columnWidth(column) <= 0) return {};
        return model->index(row, column).data(Qt::DisplayRole).toString().toStdString();
    }
    return {};
}

// The contrast of two colours as people read text: 1 for the same colour,
// 21 for black on white.
inline double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well the caption painted on a widget stands out: the widget as its
// window shows it, inset by `border` pixels (past frames and rims); the
// commonest colour there is the background, and the answer is the contrast
// of the pixel that differs most from it. Text people can read scores 3 and
// more; an empty caption or white on light grey scores near 1.
inline double caption_contrast(QWidget* widget, int border = 4) {
    QApplication::processEvents();
    QWidget* window = widget->window();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QImage picture = window->grab(area).toImage();
    const QRect inner = QRect(QPoint(0, 0), picture.size()).adjusted(border, border, -border, -border);
    QHash<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000u];
    if (counts.isEmpty()) return 1.0;
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor::fromRgb(it.key()), QColor::fromRgb(background)));
    return best;
}

inline constexpr double readable_contrast = 3.0;

} // namespace testsupport
