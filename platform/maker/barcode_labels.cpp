/*
 * Encodes a typed code with libzint as EAN-13 or Code 128, turns the result into a list of bar
 * rectangles, and prints them as a label page with a caption and the code text.
 * print_barcode_labels encodes first, so a bad code never opens the printer. It then resolves the
 * target (a printer or a PDF file) and draws the same label once per copy. The dialog collects
 * code, name and copies, and reports the outcome through the prompter.
 */
#include "platform/maker/barcode_labels.h"

#include "platform/print/pdf_text_layer.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_platform.h"

#include <zint.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cctype>

namespace platform::maker {

namespace {

bool all_digits(const std::string& code) {
    return !code.empty() && std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); });
}

void draw_label(QPainter& painter, const QRectF& area, const LabelRequest& request, const BarcodeDrawing& drawing) {
    // The label is split into bands from the top: caption 22%, bars 60%, code text 18%. For an
    // area 100 px high that gives a 22 px caption drawn with a 15 px font, 60 px of bars and 18 px
    // of text.
    const double caption_height = area.height() * 0.22;
    QFont font = painter.font();
    // Digits and Latin letters from DejaVu Sans, so the PDF's text reads
    // back as printed; Chinese from a CJK face.
    font.setFamilies(
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(std::max(1, static_cast<int>(caption_height * 0.7)));
    painter.setFont(font);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), caption_height), Qt::AlignCenter,
                     QString::fromStdString(request.caption));
    const double text_height = area.height() * 0.18;
    const QRectF bars_area(area.left(), area.top() + caption_height, area.width(),
                           area.height() - caption_height - text_height);
    // The scale factors map libzint's vector units onto the bar band, stretching the symbol to
    // fill its width and height.
    const double scale_x = bars_area.width() / drawing.width;
    const double scale_y = bars_area.height() / drawing.height;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const BarcodeBar& bar : drawing.bars)
        painter.drawRect(QRectF(bars_area.left() + bar.x * scale_x, bars_area.top() + bar.y * scale_y,
                                bar.width * scale_x, bar.height * scale_y));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), bars_area.bottom(), area.width(), text_height), Qt::AlignCenter,
                     QString::fromStdString(drawing.text));
}

// Why libzint could not encode the code, in the clerk's words: Code 128
// takes the Western European characters (ISO/IEC 8859-1) only, and so many
// of them.
std::string encoding_refusal(int error, const std::string& code) {
    // The length is counted in QString characters, not UTF-8 bytes, so a Chinese character counts
    // once.
    if (error == ZINT_ERROR_TOO_LONG)
        return "条码太长（" + std::to_string(QString::fromStdString(code).size()) + "个字符），请缩短";
    if (error == ZINT_ERROR_INVALID_DATA) {
        for (const QChar c : QString::fromStdString(code))
            if (c.unicode() > 0xFF)
                return "条码含有不能编码的字符“" + QString(c).toStdString() + "”，只能用西文字母、数字和符号";
        return "条码含有不能编码的字符，只能用西文字母、数字和符号";
    }
    return "条码无法生成（错误代码 " + std::to_string(error) + "）";
}

} // namespace

char ean13_check_digit(const std::string& digits) {
    int sum = 0;
    // Weights alternate 1, 3 over the first twelve digits, and the check digit brings the sum up
    // to a multiple of 10. For "000000000001" the sum is 3, so the digit is (10 - 3) % 10 = 7; a
    // sum of 30 gives 0.
    for (std::size_t i = 0; i < 12 && i < digits.size(); ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

BarcodeDrawing encode_barcode(const std::string& typed) {
    BarcodeDrawing drawing;
    if (typed.empty()) {
        drawing.error = "请输入条码";
        return drawing;
    }
    // Only 12 or 13 digits are treated as EAN-13: twelve digits get the check digit added,
    // thirteen have theirs verified. Anything else, including digit strings of other lengths, goes
    // to Code 128.
    const bool ean = all_digits(typed) && (typed.size() == 12 || typed.size() == 13);
    std::string code = typed;
    if (ean) {
        const char check = ean13_check_digit(typed);
        // A thirteenth digit that does not match is refused with the expected digit named, instead
        // of being silently replaced.
        if (typed.size() == 13 && typed[12] != check) {
            drawing.error = "EAN-13 条码的校验位应为 " + std::string(1, check) + "，不是 " + typed.substr(12);
            return drawing;
        }
        code = typed.substr(0, 12) + check;
    }
    drawing.text = code;
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = ean ? BARCODE_EANX : BARCODE_CODE128;
    symbol->show_hrt = 0; // the text is printed by the label itself
    symbol->input_mode = UNICODE_MODE;
    const int encoded =
        ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(code.data()), static_cast<int>(code.size()));
    // The vector is built only when encoding did not fail. When only the vector step fails, the
    // refusal is given the Encode result, which then falls to the generic message with that code.
    if (encoded >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol, 0) >= ZINT_ERROR) {
        drawing.error = encoding_refusal(encoded, code);
        ZBarcode_Delete(symbol);
        return drawing;
    }
    drawing.width = symbol->vector->width;
    drawing.height = symbol->vector->height;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next)
        if (rect->colour == -1) drawing.bars.push_back({rect->x, rect->y, rect->width, rect->height});
    ZBarcode_Delete(symbol);
    drawing.ok = !drawing.bars.empty() && drawing.width > 0 && drawing.height > 0;
    if (!drawing.ok) drawing.error = "未能画出条码";
    return drawing;
}

platform::print::PrintOutcome print_barcode_labels(const LabelRequest& request, const std::string& printer_setting) {
    platform::print::PrintOutcome outcome;
    const BarcodeDrawing drawing = encode_barcode(request.code);
    if (!drawing.ok) {
        outcome.error = drawing.error;
        return outcome;
    }
    const platform::print::PrintTarget target = platform::print::resolve_print_target(printer_setting, "条码标签");
    const QPageSize page(QSizeF(label_width_mm, label_height_mm), QPageSize::Millimeter);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("条码标签"));
    if (target.to_file) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(target.file_path));
    } else {
        printer.setPrinterName(QString::fromStdString(target.printer_name));
    }
    printer.setPageSize(page);
    printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer)) {
        outcome.error = "无法打开打印机";
        return outcome;
    }
    // A request for zero or fewer copies still prints one label.
    const int copies = std::max(1, request.copies);
    for (int i = 0; i < copies; ++i) {
        if (i > 0) printer.newPage();
        // The label fills the paintable area inside the 2 mm margins, measured in device pixels at
        // the printer's resolution.
        const QSizeF size = printer.pageLayout().paintRectPixels(printer.resolution()).size();
        draw_label(painter, QRectF(QPointF(0, 0), size), request, drawing);
    }
    if (!painter.end()) {
        outcome.error = "打印未能完成";
        return outcome;
    }
    outcome.ok = true;
    // The PDF mending step and the returned path apply only when the output went to a file.
    if (target.to_file) {
        platform::print::mend_pdf_text_layer(target.file_path);
        outcome.file_path = target.file_path;
    }
    return outcome;
}

BarcodeLabelWindow::BarcodeLabelWindow(QWidget* parent)
    : SkinnedDialog(parent, platform::ui::layout_skin(320, 170, platform::ui::standard_skin_design())) {
    setTitle(QStringLiteral("条码标签"));
    QWidget* panel = background();
    auto caption = [panel](const char* text, int top) {
        auto* label = new QLabel(QString::fromUtf8(text), panel);
        label->setGeometry(16, top, 70, 22);
    };
    caption("条形码：", 12);
    条码编辑框_ = new QLineEdit(panel);
    条码编辑框_->setObjectName(QStringLiteral("条码编辑框"));
    条码编辑框_->setGeometry(90, 12, 190, 22);
    caption("名称：", 40);
    名称编辑框_ = new QLineEdit(panel);
    名称编辑框_->setObjectName(QStringLiteral("名称编辑框"));
    名称编辑框_->setGeometry(90, 40, 190, 22);
    caption("张数：", 68);
    数量框_ = new QSpinBox(panel);
    数量框_->setObjectName(QStringLiteral("数量框"));
    数量框_->setRange(1, 999);
    数量框_->setGeometry(90, 68, 80, 22);
    打印按钮_ = new QPushButton(QStringLiteral("打印(&P)"), panel);
    打印按钮_->setObjectName(QStringLiteral("打印按钮"));
    打印按钮_->setGeometry(190, 100, 90, 24);
    打印按钮_->setDefault(true);
    connect(打印按钮_, &QPushButton::clicked, this, &BarcodeLabelWindow::printLabels);
}

void BarcodeLabelWindow::keyPressEvent(QKeyEvent* event) {
    // Esc with no modifier cancels the dialog; all other keys go to the base dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        reject();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void BarcodeLabelWindow::printLabels() {
    // The code is trimmed before encoding, but the name is printed as typed; the copies come from
    // the spin box, whose range is 1 to 999.
    LabelRequest request{条码编辑框_->text().trimmed().toStdString(), 名称编辑框_->text().toStdString(),
                         数量框_->value()};
    const platform::print::PrintOutcome outcome = print_barcode_labels(request, platform::print::configured_printer());
    if (!outcome.ok) {
        platform::ui::prompter().message("条码无法打印：" + outcome.error, "错误", platform::ui::MessageIcon::Error,
                                         true);
        return;
    }
    const std::string where = outcome.file_path.empty() ? std::string("打印机") : outcome.file_path;
    platform::ui::prompter().message("条码标签已打印：" + where, "提示", platform::ui::MessageIcon::Information, true);
}

} // namespace platform::maker
