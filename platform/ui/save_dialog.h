// The save dialogs of the programs: Qt's own file dialog, the same on every
// desktop, speaking Chinese (its captions, buttons, column titles and its
// question before it replaces a file), and opening in a folder of the
// program folder rather than the process's working folder.
#pragma once

#include <QString>

#include <string>

class QFileDialog;
class QWidget;

namespace platform::ui {

// The program folder's export/ (made when it is missing), where exported
// workbooks and printed files are offered to go.
std::string export_folder();

struct SaveDialogRequest {
    QString title;
    QString filter;          // "Excel文件(*.xlsx)", entries separated by ";;"
    QString default_suffix;  // "xlsx"; empty: none
    QString start;           // a folder or a file to start at; empty: export_folder()
};

// Asks for the name of a file to save; "" when cancelled. The dialog is
// modal and named "保存文件" (objectName) for tests that drive it.
std::string ask_save_file(QWidget* parent, const SaveDialogRequest& request);
// The same dialog asking for an existing file to open (objectName "打开文件").
std::string ask_open_file(QWidget* parent, const SaveDialogRequest& request);

} // namespace platform::ui
