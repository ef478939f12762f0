// One work panel on screen: the bar with the page buttons, the date range,
// the keyword box and the 查询 / 导出 / 打印 buttons, the two total labels,
// and the list of the shown page. The main window makes two, one with
// purchase_panel() and one with sales_panel(), over its own database
// component, and calls startQuery() once when it has been created.
#pragma once

#include "backoffice/panels/work_panel.h"
#include "platform/ui/list_view.h"

#include <QWidget>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace backoffice {

class WorkPanel : public QWidget {
    Q_OBJECT
public:
    WorkPanel(const PanelConstants& panel, platform::db::Database& db, QWidget* parent = nullptr);

    // The 查询 button: a new query from the first page with the boxes' criteria.
    void startQuery();
    void nextPage();
    void previousPage();
    void printList();
    void exportList();

    const PanelState& state() const { return state_; }
    platform::ui::ListModel& list() { return view_->list(); }
    platform::ui::ListView* view() const { return view_; }
    // The initial date range: the first of the current month to today.
    static common::DateTime initial_from();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelCriteria criteria_from_boxes() const;
    void showState();

    const PanelConstants& panel_;
    platform::db::Database& db_;
    PanelState state_;
    QFrame* bar_;                // <prefix>底图片框1
    QPushButton* previous_;      // <prefix>上一页
    QPushButton* next_;          // <prefix>下一页
    QDateEdit* from_;            // <prefix>日期框1
    QDateEdit* to_;              // <prefix>日期框2
    QLineEdit* keyword_;         // <prefix>关键字
    QPushButton* query_;         // <prefix>超级按钮1
    QPushButton* export_;        // <prefix>超级按钮2
    QPushButton* print_;         // <prefix>超级按钮3
    QFrame* totals_;             // 进图片框1 / 出图片框1
    QLabel* quantity_;           // 进数量标签1 / 出数量标签1
    QLabel* amount_;             // 进金额标签1 / 出金额标签1
    platform::ui::ListView* view_;   // <prefix>框
    platform::ui::ListModel printed_;   // the whole query, as the last print took it
};

} // namespace backoffice
