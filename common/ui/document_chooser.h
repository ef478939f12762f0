// The sales-document chooser "选择" + form name: the settled sales
// documents of a form for a date range, a keyword and (for a form split by
// warehouse) a warehouse; the chosen one goes back to the opener as a
// four-part reply in chooser_result (common/choosers.h).
//
// On creation the window connects its database component
// (connect_window_database: the program's own connection once the main
// window runs; before that a failure ends the program with
// "连接数据库服务器失败，请与管理员联系！main"), checks
// that the operator's role may open the form's documents (else
// "无操作权限！" and it closes at once, refused()), and lists the documents
// of today.
//
// Keys: in the keyword box Enter and F2 search again, F6 / F7 go to the
// from / to date; in the list Enter chooses, F2 searches, F5 / F6 / F7 go
// to the keyword box and the dates; in a date box F2 searches and F5 goes
// to the keyword box. A double click chooses too; 确定[Enter] chooses the
// selected row ("请选择一条记录！" without one). A voided document is
// refused with "此业务已作废！" and the window stays.
#pragma once

#include "common/choosers.h"
#include "platform/db/database.h"
#include "platform/ui/skinned_dialog.h"

#include <string>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace platform::ui {
class ListView;
class PictureButton;
} // namespace platform::ui

namespace common {

// The till's window colour, [possale] inface of sysset.ini (a Windows RGB
// number; the till's grey when it is missing or no colour).
QColor chooser_window_colour();

class DocumentChooser : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 660;
    static constexpr int design_height = 372;

    // The form is the text in chooser_request().
    explicit DocumentChooser(QWidget* parent = nullptr);

    // The operator may not open the form's documents: the window closed at
    // once and must not be shown.
    bool refused() const { return refused_; }

    // Lists the documents for the boxes as they stand.
    void reload();
    // Chooses the selected row (see choose_listed_document).
    void choose(bool from_button);

    QDateEdit* 日期框1;
    QDateEdit* 日期框2;
    QLabel* 标签1;        // "至"
    QLineEdit* 编辑框1;   // keyword
    platform::ui::PictureButton* 销售业务按钮1;   // 查询[F2]
    platform::ui::PictureButton* 销售业务按钮2;   // 确定[Enter]
    QLabel* 标签2;        // "分仓"
    QComboBox* 分仓;
    platform::ui::ListView* 超级列表框1;
    QLabel* 标签3;        // key help
    QLabel* 表头标签;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void focusList();

    platform::db::Database db_;
    std::string form_name_;
    DocumentForm form_;
    std::vector<PickListItem> warehouses_;
    bool refused_ = false;
};

// Opens the chooser for the form over the caller's connection and returns
// its reply (part 2 the document number), or "" when nothing was chosen.
// A ConnectionHandle that names no open connection is refused with an
// error message and "".
std::string choose_sales_document(const std::string& connection_handle, const std::string& form_name);

} // namespace common
