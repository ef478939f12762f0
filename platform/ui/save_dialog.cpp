/*
 * Shows Qt's own file dialog for saving or opening a file, with its texts in Chinese.
 * ask_save_file and ask_open_file both go through ask_file. ask_file keeps a FileDialogTexts
 * translator installed for the dialog's lifetime through ChineseWhileOpen, resolves the start path
 * against export_folder, and sets the dialog's mode and labels. It returns the chosen path as
 * UTF-8, or an empty string. The translator covers texts Qt builds inside the dialog, and the
 * labels set directly cover its main captions.
 */
#include "platform/ui/save_dialog.h"

#include "platform/files/program_folder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTranslator>

#include <cstring>

namespace platform::ui {

namespace {

// The texts of Qt's file dialog (and the file list and buttons it shows)
// in Chinese; Qt's own translations are not part of the installation.
class FileDialogTexts : public QTranslator {
public:
    // Answers with the table's Chinese only when both the context and the source text match
    // exactly. Any other pair gets an empty string, which lets Qt fall back to other translators
    // or to the source text. Disambiguation and plural count are ignored, so a source text has one
    // translation per context.
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        (void)disambiguation;
        (void)n;
        // Qt may ask with a null context or source, and strcmp must never see a null pointer.
        if (!context || !source) return {};
        // The table is built once, on the first call. The lookup is a linear scan with exact byte
        // comparison, so an entry must match Qt's string including its & mnemonic and its line
        // breaks.
        static const struct {
            const char* context;
            const char* source;
            const char* chinese;
        } texts[] = {
            {"QFileDialog", "Look in:", "查找范围："},
            {"QFileDialog", "File &name:", "文件名(&N)："},
            {"QFileDialog", "Files of type:", "文件类型："},
            {"QFileDialog", "&Save", "保存(&S)"},
            {"QFileDialog", "Save", "保存"},
            {"QFileDialog", "&Open", "打开(&O)"},
            {"QFileDialog", "Open", "打开"},
            {"QFileDialog", "&Choose", "选择(&C)"},
            {"QFileDialog", "Cancel", "取消"},
            {"QFileDialog", "Back", "后退"},
            {"QFileDialog", "Forward", "前进"},
            {"QFileDialog", "Parent Directory", "上一级文件夹"},
            {"QFileDialog", "Create New Folder", "新建文件夹"},
            {"QFileDialog", "New Folder", "新建文件夹"},
            {"QFileDialog", "List View", "列表"},
            {"QFileDialog", "Detail View", "详细信息"},
            {"QFileDialog", "Go back", "后退"},
            {"QFileDialog", "Go forward", "前进"},
            {"QFileDialog", "Go to the parent directory", "转到上一级文件夹"},
            {"QFileDialog", "Create a New Folder", "新建文件夹"},
            {"QFileDialog", "Change to list view mode", "列表显示"},
            {"QFileDialog", "Change to detail view mode", "详细信息显示"},
            {"QFileDialog", "Sidebar", "侧栏"},
            {"QFileDialog", "Files", "文件"},
            {"QFileDialog", "All Files (*)", "全部文件(*)"},
            {"QFileDialog", "&Rename", "重命名(&R)"},
            {"QFileDialog", "&Delete", "删除(&D)"},
            {"QFileDialog", "Show &hidden files", "显示隐藏文件(&H)"},
            {"QFileDialog", "&New Folder", "新建文件夹(&N)"},
            {"QFileDialog", "Directory:", "文件夹："},
            {"QFileDialog", "Recent Places", "最近的位置"},
            {"QFileDialog", "My Computer", "我的电脑"},
            {"QFileDialog", "Computer", "计算机"},
            {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 已经存在。\n要替换它吗？"},
            {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
             "%1\n找不到文件。\n请检查文件名是否正确。"},
            {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
             "%1\n找不到文件夹。\n请检查文件夹名是否正确。"},
            {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
             "“%1”是写保护的。\n仍要删除它吗？"},
            {"QFileDialog", "Are you sure you want to delete '%1'?", "确定要删除“%1”吗？"},
            {"QFileDialog", "Could not delete directory.", "无法删除文件夹。"},
            {"QFileSystemModel", "Name", "名称"},
            {"QFileSystemModel", "Size", "大小"},
            {"QFileSystemModel", "Type", "类型"},
            {"QFileSystemModel", "Kind", "类型"},
            {"QFileSystemModel", "Date Modified", "修改日期"},
            {"QFileSystemModel", "My Computer", "我的电脑"},
            {"QFileSystemModel", "Computer", "计算机"},
            {"QPlatformTheme", "Save", "保存"},
            {"QPlatformTheme", "&Save", "保存(&S)"},
            {"QPlatformTheme", "Cancel", "取消"},
            {"QPlatformTheme", "Open", "打开"},
            {"QPlatformTheme", "&Yes", "是(&Y)"},
            {"QPlatformTheme", "&No", "否(&N)"},
            {"QPlatformTheme", "OK", "确定"},
            {"QMessageBox", "OK", "确定"},
            {"QFileSystemModel", "File Folder", "文件夹"},
            {"QFileSystemModel", "Folder", "文件夹"},
            {"QFileSystemModel", "Alias", "快捷方式"},
            {"QFileSystemModel", "Shortcut", "快捷方式"},
        };
        for (const auto& text : texts)
            if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, source) == 0)
                return QString::fromUtf8(text.chinese);
        return {};
    }
    // A translator with no loaded file reports itself empty by default; this one answers from its
    // table, so it says it is not.
    bool isEmpty() const override { return false; }
};

// The Chinese texts for as long as a save dialog lives.
class ChineseWhileOpen {
public:
    // The translator is installed for the whole application, so any Qt text translated while this
    // object lives can come from the table, not only the dialog's. Copying is deleted because Qt
    // holds the address of texts_ until it is removed.
    ChineseWhileOpen() { QCoreApplication::installTranslator(&texts_); }
    ~ChineseWhileOpen() { QCoreApplication::removeTranslator(&texts_); }
    ChineseWhileOpen(const ChineseWhileOpen&) = delete;
    ChineseWhileOpen& operator=(const ChineseWhileOpen&) = delete;

private:
    FileDialogTexts texts_;
};

} // namespace

// mkpath also makes missing parent folders and leaves an existing folder as it is.
std::string export_folder() {
    const std::string folder = platform::files::program_path("export");
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

namespace {

std::string ask_file(QWidget* parent, const SaveDialogRequest& request, bool save) {
    // Declared before the dialog, so the translator is already in place when the dialog builds its
    // texts. Locals are destroyed in reverse order, so the translator is removed only after the
    // dialog is gone.
    ChineseWhileOpen chinese;
    QString start = request.start.isEmpty() ? QString::fromStdString(export_folder()) : request.start;
    // A bare file name goes into the export folder.
    if (!QFileInfo(start).isAbsolute()) start = QDir(QString::fromStdString(export_folder())).filePath(start);
    QFileDialog dialog(parent, request.title, start, request.filter);
    dialog.setObjectName(save ? QStringLiteral("保存文件") : QStringLiteral("打开文件"));
    // Using Qt's own widget dialog means its texts go through the installed translator and its
    // controls are Qt widgets that tests can reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts any name, including one that does not exist yet; opening accepts only an
    // existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // With a suffix set, a typed name that has none gets it appended, e.g. "sales" becomes
    // "sales.xlsx".
    if (!request.default_suffix.isEmpty()) dialog.setDefaultSuffix(request.default_suffix);
    // These labels are set directly as well, so the main captions show in Chinese whatever the
    // translator matches; the Accept label carries no & mnemonic.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名(&N)："));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
    dialog.setLabelText(QFileDialog::Accept, save ? QStringLiteral("保存") : QStringLiteral("打开"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    // Cancelling, or accepting with nothing selected, gives an empty string. Otherwise only the
    // first selected file counts, converted back to UTF-8.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

// The two public calls differ only in the save flag they pass to ask_file.
std::string ask_save_file(QWidget* parent, const SaveDialogRequest& request) { return ask_file(parent, request, true); }

std::string ask_open_file(QWidget* parent, const SaveDialogRequest& request) {
    return ask_file(parent, request, false);
}

} // namespace platform::ui
