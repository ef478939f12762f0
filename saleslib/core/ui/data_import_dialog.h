// 数据转换导入: fills a document window's goods grid from a workbook. The
// user picks a file (编辑框1, browse 按钮1), a sheet (表名列表框), checks the
// sheet columns to take in 选择列表框1 and binds each to a column of the
// field grid 字段表格 (a copy of the goods grid's columns, whose one row
// shows which sheet column each grid column takes), then imports (按钮2):
// one grid row per sheet row, with the progress bar 进度条1 running. With
// a settings key the bindings are kept in sysset.ini [Datacovert] and come
// back when the next import starts with nothing checked. Saving the
// document stays the caller's business.
#pragma once

#include "platform/ui/skinned_dialog.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;

namespace platform::db { class Database; }
namespace platform::ui {
class ListModel;
class ListView;
class PictureButton;
} // namespace platform::ui

namespace saleslib {

struct ImportBinding;

// The file dialog of 按钮1; tests install their own chooser. It returns the
// chosen path, nullopt when cancelled; an empty chooser puts the Qt file
// dialog back.
using ImportFileChooser = std::function<std::optional<std::string>(QWidget* parent)>;
void set_import_file_chooser(ImportFileChooser chooser);

class DataImportDialog : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    DataImportDialog(platform::db::Database& db, platform::ui::ListModel& target, const std::string& settings_key,
                     QWidget* parent = nullptr);
    ~DataImportDialog() override;

    QLineEdit* fileBox() const { return file_box_; }
    QComboBox* sheetList() const { return sheet_list_; }
    QListWidget* columnList() const { return column_list_; }
    platform::ui::ListView* fieldGrid() const { return field_view_; }
    QProgressBar* progressBar() const { return progress_; }

private:
    void browse();
    void takeTypedFile();
    // The sheets and columns of the file the box names.
    void loadFile();
    void fillSheets();
    void fillColumns();
    void columnCheckChanged(QListWidgetItem* item);
    void runImport();

    std::vector<ImportBinding> checkedBindings() const;
    std::vector<std::string> fieldTitles() const;
    bool restoreBindings();
    void setItemBinding(QListWidgetItem* item, bool checked, int column);
    void markColumn(int column, const std::string& text);

    platform::db::Database& db_;
    platform::ui::ListModel& target_;
    std::string settings_key_;
    std::vector<std::string> sheet_titles_;
    bool applying_ = false;
    QString loaded_path_;  // the file whose sheets are listed

    QLineEdit* file_box_;
    platform::ui::PictureButton* browse_button_;
    QComboBox* sheet_list_;
    QListWidget* column_list_;
    platform::ui::ListView* field_view_;
    QLabel* rule_label_;
    QLabel* hint_label_;
    QProgressBar* progress_;
    platform::ui::PictureButton* import_button_;
    platform::ui::PictureButton* close_button_;
};

// Opens the dialog modally over the caller's goods grid and returns when it
// closes. `settings_key` names the caller under sysset.ini [Datacovert];
// empty: nothing is remembered.
void open_data_import_dialog(platform::db::Database& db, platform::ui::ListModel& target,
                             const std::string& settings_key = "");

} // namespace saleslib
