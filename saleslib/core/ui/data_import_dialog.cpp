/*
 * A modal dialog that imports rows from an Excel sheet into a target list. The user picks or types
 * a file, and its sheets fill the combo. The chosen sheet's titles become checkable items, and
 * checking one asks which target column it feeds; that column is then marked in the one-row field
 * grid. runImport reads the sheet again and falls back to bindings stored under settings_key when
 * nothing is checked. It then validates the sheet, appends the rows with progress and stores the
 * bindings. The applying_ flag silences the item and sheet signals while the code itself changes
 * them.
 */
#include "saleslib/core/ui/data_import_dialog.h"

#include "common/messages.h"
#include "platform/files/ini_file.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "saleslib/core/data_import.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

#include <algorithm>

namespace saleslib {

namespace {

// Each sheet-title item stores its bound target column under this role; -1 means unbound.
constexpr int value_role = Qt::UserRole;

ImportFileChooser& chooser_store() {
    // A function-local static, so a chooser set before any dialog opens replaces the file dialog
    // for every later one.
    static ImportFileChooser chooser;
    return chooser;
}

std::optional<std::string> ask_file(QWidget* parent) {
    // An installed chooser replaces the Qt file dialog entirely.
    if (chooser_store()) return chooser_store()(parent);
    const QString chosen =
        QFileDialog::getOpenFileName(parent, QStringLiteral("打开"), QString(), QStringLiteral("EXCEL(*.xls *.xlsx)"));
    // Cancel gives an empty path, reported as nullopt.
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

} // namespace

void set_import_file_chooser(ImportFileChooser chooser) { chooser_store() = std::move(chooser); }

DataImportDialog::DataImportDialog(platform::db::Database& db, platform::ui::ListModel& target,
                                   const std::string& settings_key, QWidget* parent)
    : SkinnedDialog(parent), db_(db), target_(target), settings_key_(settings_key) {
    setTitle(QString::fromUtf8(import_caption));
    setModal(true);
    resize(640, 480);

    file_box_ = new QLineEdit(background());
    file_box_->setObjectName(QStringLiteral("编辑框1"));
    browse_button_ = new platform::ui::PictureButton(QStringLiteral("浏览..."), background());
    browse_button_->setObjectName(QStringLiteral("按钮1"));
    sheet_list_ = new QComboBox(background());
    sheet_list_->setObjectName(QStringLiteral("表名列表框"));
    column_list_ = new QListWidget(background());
    column_list_->setObjectName(QStringLiteral("选择列表框1"));
    field_view_ = new platform::ui::ListView(background(), platform::ui::ListView::Look::Grid);
    field_view_->setObjectName(QStringLiteral("字段表格"));
    rule_label_ = new QLabel(background());
    rule_label_->setObjectName(QStringLiteral("标签1"));
    rule_label_->setWordWrap(true);
    hint_label_ = new QLabel(QString::fromUtf8(import_hint_text), background());
    hint_label_->setObjectName(QStringLiteral("标签2"));
    progress_ = new QProgressBar(background());
    progress_->setObjectName(QStringLiteral("进度条1"));
    progress_->setVisible(false);
    import_button_ = new platform::ui::PictureButton(QStringLiteral("导入"), background());
    import_button_->setObjectName(QStringLiteral("按钮2"));
    close_button_ = new platform::ui::PictureButton(QStringLiteral("关闭"), background());
    close_button_->setObjectName(QStringLiteral("按钮3"));

    auto* layout = new QGridLayout(background());
    layout->addWidget(file_box_, 0, 0);
    layout->addWidget(browse_button_, 0, 1);
    layout->addWidget(sheet_list_, 1, 0, 1, 2);
    auto* lists = new QHBoxLayout;
    lists->addWidget(column_list_, 1);
    lists->addWidget(field_view_, 3);
    layout->addLayout(lists, 2, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->addWidget(rule_label_, 3, 0, 1, 2);
    layout->addWidget(hint_label_, 4, 0, 1, 2);
    layout->addWidget(progress_, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(import_button_);
    buttons->addWidget(close_button_);
    layout->addLayout(buttons, 6, 0, 1, 2);

    // The field grid: the goods grid's columns, and one row for the marks.
    platform::ui::ListModel& fields = field_view_->list();
    // The field grid copies every target column, so column indices match target_'s; row 0 shows
    // which sheet title feeds each column.
    for (const auto& column : target_.columns()) fields.add_column(column);
    fields.add_row("绑定");
    rule_label_->setText(QString::fromStdString(import_rule_text(target_)));

    connect(browse_button_, &QAbstractButton::clicked, this, [this] { browse(); });
    // A path typed (or pasted) into the box is read as a chosen one is.
    connect(file_box_, &QLineEdit::editingFinished, this, [this] { takeTypedFile(); });
    // Sheet changes that fillSheets makes are ignored through applying_; only the user's choices
    // refill the columns.
    connect(sheet_list_, &QComboBox::currentIndexChanged, this, [this] {
        if (!applying_) fillColumns();
    });
    connect(column_list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!applying_) columnCheckChanged(item);
    });
    connect(import_button_, &QAbstractButton::clicked, this, [this] { runImport(); });
    connect(close_button_, &QAbstractButton::clicked, this, [this] { reject(); });
}

DataImportDialog::~DataImportDialog() = default;

void DataImportDialog::browse() {
    const std::optional<std::string> path = ask_file(this);
    // A cancelled or empty choice leaves the loaded file as it was.
    if (!path || path->empty()) return;
    file_box_->setText(QString::fromStdString(*path));
    loadFile();
}

void DataImportDialog::takeTypedFile() {
    // Blank text, or the path already loaded, does nothing, so leaving the box without editing
    // does not reload the file and lose the checks.
    if (file_box_->text().trimmed().isEmpty() || file_box_->text() == loaded_path_) return;
    loadFile();
}

void DataImportDialog::loadFile() {
    // Recorded first, so takeTypedFile and runImport see this path as loaded even when reading it
    // fails.
    loaded_path_ = file_box_->text();
    column_list_->clear();
    fillSheets();
    fillColumns();
}

void DataImportDialog::fillSheets() {
    // Clearing under applying_ keeps currentIndexChanged from loading columns of an empty combo.
    applying_ = true;
    sheet_list_->clear();
    applying_ = false;
    std::string reason;
    const auto reader = platform::workbook::open_workbook(import_file_path(file_box_->text().toStdString()), reason);
    if (!reader) {
        common::show_message("无法读取数据文件[" + file_box_->text().toStdString() + "]：" + reason + "。",
                             common::message_info, true);
        return;
    }
    applying_ = true;
    for (const auto& name : reader->sheet_names()) sheet_list_->addItem(QString::fromStdString(name));
    // Index 0 is set under applying_, so the signal does not refill the columns; loadFile calls
    // fillColumns right after.
    if (sheet_list_->count() > 0) sheet_list_->setCurrentIndex(0);
    applying_ = false;
}

void DataImportDialog::fillColumns() {
    applying_ = true;
    column_list_->clear();
    // Marks from column 1 on are blanked, because every binding goes with the old items; column 0
    // is never marked.
    for (int column = 1; column < field_view_->list().column_count(); ++column) markColumn(column, "");
    applying_ = false;
    sheet_titles_.clear();
    // Without a sheet the title list stays empty, and runImport then skips the stored bindings.
    if (sheet_list_->currentIndex() < 0) return;
    std::string error;
    const auto rows =
        read_import_sheet(file_box_->text().toStdString(), sheet_list_->currentText().toStdString(), error);
    if (!rows) {
        common::show_message(error, common::message_info, true);
        return;
    }
    sheet_titles_ = platform::workbook::sheet_column_titles(*rows);
    applying_ = true;
    for (const auto& title : sheet_titles_) {
        auto* item = new QListWidgetItem(QString::fromStdString(title), column_list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(value_role, -1);
    }
    applying_ = false;
}

std::vector<std::string> DataImportDialog::fieldTitles() const {
    std::vector<std::string> titles;
    for (const auto& column : field_view_->list().columns()) titles.push_back(column.title);
    return titles;
}

void DataImportDialog::markColumn(int column, const std::string& text) {
    field_view_->list().set_cell(0, column, text);
}

void DataImportDialog::setItemBinding(QListWidgetItem* item, bool checked, int column) {
    applying_ = true;
    // The old mark is cleared first, so rebinding an item from column 3 to column 5 leaves no
    // stale mark in column 3.
    const int previous = item->data(value_role).toInt();
    if (previous >= 1) markColumn(previous, "");
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(value_role, checked ? column : -1);
    if (checked) markColumn(column, item->text().toStdString());
    applying_ = false;
}

void DataImportDialog::columnCheckChanged(QListWidgetItem* item) {
    // Unchecking drops the binding and its mark.
    if (item->checkState() != Qt::Checked) {
        setItemBinding(item, false, -1);
        return;
    }
    std::vector<int> taken;
    for (int i = 0; i < column_list_->count(); ++i) {
        QListWidgetItem* other = column_list_->item(i);
        // Columns already bound by other checked items are passed as taken.
        if (other != item && other->checkState() == Qt::Checked) taken.push_back(other->data(value_role).toInt());
    }
    const std::optional<int> column = ask_import_binding(item->text().toStdString(), fieldTitles(), taken);
    // Cancelling the question unchecks the item again; setItemBinding's applying_ guard stops this
    // from re-entering the handler.
    if (!column) setItemBinding(item, false, -1);
    else setItemBinding(item, true, *column);
}

std::vector<ImportBinding> DataImportDialog::checkedBindings() const {
    std::vector<ImportBinding> bindings;
    for (int i = 0; i < column_list_->count(); ++i) {
        const QListWidgetItem* item = column_list_->item(i);
        if (item->checkState() != Qt::Checked) continue;
        // Each binding holds the item's index (its position among the sheet's titles), the target
        // column and the title.
        bindings.push_back({i, item->data(value_role).toInt(), item->text().toStdString()});
    }
    return bindings;
}

bool DataImportDialog::restoreBindings() {
    const std::string stored =
        platform::files::ini_read(import_settings_file(), import_settings_section, settings_key_, "");
    std::string problem;
    // The stored text is matched against the current sheet's titles and the grid's column count; a
    // failed match shows its problem and binds nothing.
    const auto matched = match_stored_bindings(stored, sheet_titles_, field_view_->list().column_count(), problem);
    if (!matched) {
        common::show_message(stored_binding_problem_text(problem), common::message_info, true);
        return false;
    }
    for (const auto& binding : *matched) setItemBinding(column_list_->item(binding.item), true, binding.column);
    return true;
}

void DataImportDialog::runImport() {
    // 导入 pressed straight after typing a path: its sheets first.
    if (!file_box_->text().trimmed().isEmpty() && file_box_->text() != loaded_path_) loadFile();
    std::vector<ImportBinding> bindings = checkedBindings();
    // Stored bindings are tried only when nothing is checked, a key was given and the sheet has
    // titles.
    if (bindings.empty() && !settings_key_.empty() && column_list_->count() > 0) {
        if (!restoreBindings()) return;
        bindings = checkedBindings();
    }
    if (bindings.empty()) {
        common::show_message(import_nothing_checked_text, common::message_info, true);
        return;
    }
    std::string error;
    const std::string sheet = sheet_list_->currentText().toStdString();
    // The sheet is read again rather than reused, so the import takes the file as it is at this
    // press.
    const auto rows = read_import_sheet(file_box_->text().toStdString(), sheet, error);
    if (!rows) {
        common::show_message(error, common::message_info, true);
        return;
    }
    // Fewer than two rows means only titles or nothing, so there is no data to import.
    if (rows->size() < 2) {
        common::show_message(empty_sheet_text(sheet), common::message_info, true);
        return;
    }
    if (const std::string missing = missing_bound_column_text(*rows, bindings); !missing.empty()) {
        common::show_message(missing, common::message_info, true);
        return;
    }
    // Every check runs before the first row is appended, so a refused sheet changes nothing in
    // target_.
    if (const std::string refused = unholdable_import_text(sheet, *rows, fieldTitles(), bindings); !refused.empty()) {
        common::show_message(refused, common::message_warning, true);
        return;
    }
    // The range leaves out the title row: 11 rows give 0 to 10, one step per data row.
    progress_->setRange(0, static_cast<int>(rows->size()) - 1);
    progress_->setValue(0);
    progress_->setVisible(true);
    append_import_rows(target_, fieldTitles(), *rows, bindings, [this](int done, int) { progress_->setValue(done); });
    // Bindings are saved only after a completed append, under the caller's key.
    if (!settings_key_.empty())
        platform::files::ini_write(import_settings_file(), import_settings_section, settings_key_,
                                   format_import_bindings(bindings));
    common::show_message(import_done_text, common::message_info, true);
    progress_->setVisible(false);
    progress_->reset();
    // The dialog closes accepted only on this path; every earlier return leaves it open.
    accept();
}

void open_data_import_dialog(platform::db::Database& db, platform::ui::ListModel& target,
                             const std::string& settings_key) {
    DataImportDialog dialog(db, target, settings_key);
    // exec blocks until the dialog closes; the dialog lives on this stack frame.
    dialog.exec();
}

} // namespace saleslib
