// The text layer of a PDF Qt writes: CJK glyphs that Qt maps back to their
// radical forms read back as the ideographs printed once the file is mended;
// the mended file stays a sound PDF, and a file that is not Qt's is left alone.
#include "platform/print/pdf_text_layer.h"

#include "tests/support/pdf_text.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace {

using platform::print::ideograph_for_radical;
using platform::print::mend_pdf_text_layer;
using platform::print::mended_pdf_text_layer;

const char* const printed_text = "日期 车门马民 子香 单号DH261213000013";

using testsupport::whole_file;

// Lines drawn by Qt's PDF writer in the given families, as the prints do.
void qt_pdf(const std::string& path, const QStringList& families, int pages = 1, const char* text = printed_text) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    QPainter painter(&printer);
    QFont font;
    font.setFamilies(families);
    font.setPointSize(12);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) printer.newPage();
        painter.drawText(QPointF(300, 600), QString::fromUtf8(text));
        painter.drawText(QPointF(300, 1200), QStringLiteral("第%1页").arg(page + 1));
    }
    painter.end();
}

// Every cross-reference entry in use points at its own object, and the
// table is where startxref says.
void expect_sound_cross_reference(const std::string& pdf) {
    const std::size_t mark = pdf.rfind("startxref");
    ASSERT_NE(mark, std::string::npos);
    const std::size_t table = std::stoul(pdf.substr(mark + 9));
    ASSERT_EQ(pdf.compare(table, 4, "xref"), 0);
    static const std::regex entry(R"re((\d{10}) (\d{5}) ([nf]))re");
    const std::string entries = pdf.substr(table, mark - table);
    int number = 0, checked = 0;
    for (auto it = std::sregex_iterator(entries.begin(), entries.end(), entry); it != std::sregex_iterator();
         ++it, ++number) {
        if ((*it)[3] != "n") continue;
        const std::size_t offset = std::stoul((*it)[1]);
        const std::string head = std::to_string(number) + " 0 obj";
        EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << number;
        ++checked;
    }
    EXPECT_GT(checked, 5);
    // Each stream is as long as its /Length says.
    static const std::regex stream(R"re(<< /Length (\d+) >>\nstream\n)re");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), stream); it != std::sregex_iterator(); ++it) {
        const std::size_t end = static_cast<std::size_t>(it->position() + it->length()) + std::stoul((*it)[1]);
        EXPECT_EQ(pdf.compare(end, 10, "\nendstream"), 0);
    }
}

class PdfTextLayer : public testing::Test {
protected:
    void SetUp() override {
        testsupport::qt_app();
        folder_ = testsupport::make_temp_folder();
    }
    void TearDown() override { testsupport::remove_tree(folder_); }
    std::string folder_;
};

TEST_F(PdfTextLayer, RadicalsOfTheFontsMapToTheirIdeographs) {
    const struct {
        char32_t radical;
        char32_t ideograph;
    } cases[] = {
        {0x2F47, U'日'}, {0x2F26, U'子'}, {0x2FB9, U'香'},   // Kangxi radicals
        {0x2ECB, U'车'}, {0x2ED4, U'门'}, {0x2EE2, U'马'}, {0x2EA0, U'民'},   // the supplement, from the font
        {U'日', 0},      {U'A', 0},
    };
    for (const char* font : {"NotoSansCJKsc-Regular", "ABCDEF+NotoSansMonoCJKsc-Bold", "NoSuchFont"})
        for (const auto& c : cases)
            EXPECT_EQ(static_cast<unsigned>(ideograph_for_radical(c.radical, font)), static_cast<unsigned>(c.ideograph))
                << font << " " << std::hex << static_cast<unsigned>(c.radical);
}

// Qt alone writes radicals into the text layer for some ideographs; the
// mended file reads back every character printed, on every page, in the
// proportional and the fixed-pitch CJK face, and stays a sound PDF.
TEST_F(PdfTextLayer, TwinsInTheTextMapReadAsTheirIdeographs) {
    const QStringList faces[] = {{"DejaVu Sans", "Noto Sans CJK SC"}, {"Noto Sans Mono CJK SC"}};
    for (const QStringList& families : faces) {
        SCOPED_TRACE(families.join(",").toStdString());
        const std::string path = folder_ + "/twins.pdf";
        qt_pdf(path, families, 3);
        const std::string before = testsupport::pdftotext(path);
        ASSERT_EQ(before.find(printed_text), std::string::npos) << "Qt's own map is right now: " << before;

        ASSERT_TRUE(mend_pdf_text_layer(path));
        const std::vector<std::string> pages = testsupport::pdf_pages(path);
        ASSERT_EQ(pages.size(), 3u);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_NE(pages[p].find(printed_text), std::string::npos) << pages[p];
            EXPECT_NE(pages[p].find("第" + std::to_string(p + 1) + "页"), std::string::npos) << pages[p];
        }
        expect_sound_cross_reference(whole_file(path));
        // Mending again finds nothing to do; nothing is left beside the file.
        EXPECT_FALSE(mend_pdf_text_layer(path));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()),
                  1);
    }
}

// 户 and 戶 share a glyph in the Simplified Chinese faces and Qt names 戶,
// the first in the font's map, for both: given what was printed, the
// mended file reads back the one printed, whichever it was.
TEST_F(PdfTextLayer, AGlyphOfTwoCharactersReadsAsTheOnePrinted) {
    const char* const texts[] = {"客户名称 户口 DH261213000013", "門戶 窗戶"};
    for (const QStringList& families :
         {QStringList{"DejaVu Sans", "Noto Sans CJK SC"}, QStringList{"Noto Sans Mono CJK SC"}})
        for (const char* text : texts) {
            SCOPED_TRACE(families.join(",").toStdString() + " " + text);
            const std::string path = folder_ + "/shared.pdf";
            qt_pdf(path, families, 1, text);
            const std::string pdf = whole_file(path);
            const std::optional<std::string> mended = mended_pdf_text_layer(pdf, text);
            if (mended) std::ofstream(path, std::ios::binary) << *mended;
            EXPECT_NE(testsupport::pdftotext(path).find(text), std::string::npos) << testsupport::pdftotext(path);
        }
    // Without the printed text the first of the two is all a reader gets.
    const std::string path = folder_ + "/unknown_text.pdf";
    qt_pdf(path, {"Noto Sans CJK SC"}, 1, texts[0]);
    mend_pdf_text_layer(path);
    EXPECT_EQ(testsupport::pdftotext(path).find("客户"), std::string::npos) << "Qt's own map is right now";
}

// What is not a PDF Qt wrote in its plain way, or cannot be read, is left
// exactly as it was.
TEST_F(PdfTextLayer, AFileItDoesNotRecogniseIsLeftAlone) {
    const std::string qt_file = folder_ + "/qt.pdf";
    qt_pdf(qt_file, {"Noto Sans CJK SC"});
    const std::string pdf = whole_file(qt_file);
    ASSERT_TRUE(mended_pdf_text_layer(pdf).has_value());

    std::string compressed = pdf;
    const std::size_t length = compressed.find("<< /Length", compressed.find("begincmap") - 200);
    ASSERT_NE(length, std::string::npos);
    compressed.insert(length + 2, " /Filter /FlateDecode");
    std::string moved_table = pdf;
    moved_table.replace(moved_table.rfind("startxref") + 10, 1, "9");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"text", "not a pdf at all\n"},
        {"cut off", pdf.substr(0, pdf.size() / 2)},
        {"filtered map", compressed},
        {"wrong table offset", moved_table},
        {"updated", pdf + "trailer\n<< /Prev 9 >>\nstartxref\n9\n%%EOF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_ + "/unknown.pdf";
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_FALSE(mend_pdf_text_layer(path));
        EXPECT_EQ(whole_file(path), c.bytes);
    }
    EXPECT_FALSE(mend_pdf_text_layer(folder_ + "/missing.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/missing.pdf"));
}

} // namespace
