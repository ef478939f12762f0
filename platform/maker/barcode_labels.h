// Our stand-in for the maker's barcode labels (条码): a label with a
// caption and the barcode, drawn by libzint (Code 128, or EAN-13 for a
// code of 12 or 13 digits) with its text under it, and printed through Qt on the configured
// printer (platform/print/printer.h), one label per page.
#pragma once

#include "platform/print/printer.h"
#include "platform/ui/skinned_dialog.h"

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace platform::maker {

// The bars of a barcode in the symbol's own units, and its size there.
struct BarcodeBar {
    double x = 0, y = 0, width = 0, height = 0;
};
struct BarcodeDrawing {
    bool ok = false;
    std::string error;
    double width = 0, height = 0;
    std::vector<BarcodeBar> bars;
    std::string text;     // what the label prints under the bars
};
// A code of 12 or 13 digits is an EAN-13: 12 digits get their check digit
// (the label prints all 13), 13 with a wrong check digit are refused with
// a message naming the right one.
BarcodeDrawing encode_barcode(const std::string& code);

// The check digit of the first 12 digits of an EAN-13.
char ean13_check_digit(const std::string& digits);

struct LabelRequest {
    std::string code;     // the barcode's text
    std::string caption;  // printed above it (the goods name)
    int copies = 1;
};
inline constexpr double label_width_mm = 60;
inline constexpr double label_height_mm = 40;

// Prints the labels; a code that cannot be drawn prints nothing.
platform::print::PrintOutcome print_barcode_labels(const LabelRequest& request, const std::string& printer_setting);

// The window 条码: the code, the caption and the number of labels; 打印
// prints them and says where they went.
class BarcodeLabelWindow : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    explicit BarcodeLabelWindow(QWidget* parent = nullptr);
    QLineEdit* codeBox() const { return 条码编辑框_; }
    QLineEdit* captionBox() const { return 名称编辑框_; }
    QSpinBox* copiesBox() const { return 数量框_; }
    void printLabels();

protected:
    // Esc closes the window; Enter prints (打印 is the default button).
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* 条码编辑框_;
    QLineEdit* 名称编辑框_;
    QSpinBox* 数量框_;
    QPushButton* 打印按钮_;
};

} // namespace platform::maker
