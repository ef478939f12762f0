// The words of Qt's own colour and font dialogs (and their OK / Cancel
// buttons) in Chinese, as every other window of the programs speaks, with
// no translation file to install on the machine.
#pragma once

namespace platform::ui {

// Installs the Chinese words into the application once; later calls do
// nothing. Needs a QApplication.
void speak_chinese_in_standard_dialogs();

} // namespace platform::ui
