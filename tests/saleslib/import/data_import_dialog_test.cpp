// The data import dialog driven through its widgets offscreen: a file
// chosen with the browse button, a sheet picked in the sheet list, sheet
// columns checked and bound through the binding question, the import run,
// and the rows seen in the caller's goods grid. Bindings come back from
// sysset.ini by title when the sheet's columns moved; bindings that do not
// fit, unreadable files, sheets without rows and a bound value holding a
// control character give a message and change nothing.
#include "saleslib/core/data_import.h"
#include "saleslib/core/ui/data_import_dialog.h"

#include "platform/db/database.h"
#include "platform/files/ini_file.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/list_view.h"
#include "platform/ui/picture_button.h"
#include "tests/support/env_setting.h"
#include "tests/support/program_hooks.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/view_probe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace saleslib;
using platform::ui::ScriptedPrompter;

// The workbook the tests read: its sheets are listed as 货品, 空表 and 仅标题 in that order, and 货品 holds
// the columns 商品编号, 商品名称, 数量, 单价, 生产日期 with two data rows, 0012 and A-7, the latter on sheet row
// 3.
const std::string xls_fixture = std::string(RETAIL_FIXTURES) + "/import_goods.xls";

// Each test gets its own RETAIL_HOME, so the bindings the dialog keeps in sysset.ini start empty
// unless a test stores some first.
class ImportDialog : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        testsupport::qt_app();
        // The pid and the test name keep runs and tests from sharing a sysset.ini.
        home_ =
            std::filesystem::temp_directory_path() / ("import_dialog_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first drops whatever an earlier run with the same name left behind.
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        home_env_.set(home_.string());
        // The caller's goods grid as its window shows it.
        caller_.resize(700, 300);
        auto& grid = caller_.list();
        // The zero-width ID column is left out of the label's numbered list and out of the field
        // grid, as the first test expects.
        grid.add_column({"*", platform::ui::Alignment::Left, 30});
        for (const char* title : {"商品编号", "商品名称", "数量", "单价"}) grid.add_column({title});
        grid.add_column({"ID", platform::ui::Alignment::Left, 0});
        caller_.show();
    }
    void TearDown() override {
        // Clears the chooser that browse installed, so no later test picks up its path.
        set_import_file_chooser({});
        std::filesystem::remove_all(home_);
        ProgramTest::TearDown();
    }

    std::unique_ptr<DataImportDialog> open(const std::string& key) {
        auto dialog = std::make_unique<DataImportDialog>(db_, caller_.list(), key);
        dialog->show();
        // Lets the dialog finish showing before any key or click reaches it.
        QApplication::processEvents();
        return dialog;
    }
    template <typename T> static T* control(QWidget& window, const char* name) {
        // A missing widget is recorded as a failure naming it, and null is returned.
        T* found = window.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget& window, const char* name) {
        QTest::mouseClick(control<QWidget>(window, name), Qt::LeftButton);
        QApplication::processEvents();
    }
    static void browse(QWidget& window, const std::string& path) {
        // The installed chooser answers with the path instead of opening a file dialog; 按钮1 is the
        // browse button that asks it.
        set_import_file_chooser([path](QWidget*) { return std::optional<std::string>(path); });
        click(window, "按钮1");
    }
    // Moves down the closed sheet list by keys.
    static void pick_sheet(QWidget& window, int downs) {
        auto* sheets = control<QComboBox>(window, "表名列表框");
        sheets->setFocus();
        for (int i = 0; i < downs; ++i) QTest::keyClick(sheets, Qt::Key_Down);
        QApplication::processEvents();
    }
    // Toggles the check of the column list's item at `row` with the space key.
    static void toggle(QWidget& window, int row) {
        auto* list = control<QListWidget>(window, "选择列表框1");
        list->setFocus();
        // Home first, so `row` counts from the top whatever item was current; checking an item
        // asks the binding question, which the scripted prompter answers.
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < row; ++i) QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        QApplication::processEvents();
    }
    static std::vector<std::string> items(QWidget& window) {
        std::vector<std::string> texts;
        auto* list = control<QListWidget>(window, "选择列表框1");
        for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
        return texts;
    }
    static std::vector<int> checked(QWidget& window) {
        std::vector<int> rows;
        auto* list = control<QListWidget>(window, "选择列表框1");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) rows.push_back(i);
        return rows;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        // Only the texts of the messages shown through the scripted prompter, in the order shown.
        for (const auto& shown : script_.messages()) texts.push_back(shown.text);
        return texts;
    }
    std::string stored(const std::string& key) const {
        // Bindings are kept in the Datacovert section under the dialog's key; an empty result
        // means nothing was kept.
        return platform::files::ini_read((home_ / "sysset.ini").string(), "Datacovert", key, "");
    }
    void store(const std::string& key, const std::string& value) {
        ASSERT_TRUE(platform::files::ini_write((home_ / "sysset.ini").string(), "Datacovert", key, value));
    }
    std::string write_moved_xlsx() {
        // Against the fixture, 商品编号 moves from position 0 to 3 and 数量 from 2 to 1, and 商品名称 is
        // gone; row 1 is 8.5, 7, blank, B-1 and row 2 has only 2 and B-2.
        const std::string path = (home_ / "moved.xlsx").string();
        lxw_workbook* book = workbook_new(path.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, "货品");
        const char* titles[] = {"单价", "数量", "备注", "商品编号"};
        for (int c = 0; c < 4; ++c) worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), titles[c], nullptr);
        worksheet_write_number(sheet, 1, 0, 8.5, nullptr);
        worksheet_write_number(sheet, 1, 1, 7, nullptr);
        worksheet_write_string(sheet, 1, 3, "B-1", nullptr);
        worksheet_write_number(sheet, 2, 1, 2, nullptr);
        worksheet_write_string(sheet, 2, 3, "B-2", nullptr);
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return path;
    }

    // Members are built in declaration order before SetUp runs: script_ exists before scope_
    // installs it, and caller_view_ before make_caller fills it and binds caller_.
    std::filesystem::path home_;
    testsupport::EnvSetting home_env_{"RETAIL_HOME"};
    ScriptedPrompter script_;
    platform::ui::PrompterScope scope_{script_};
    platform::db::Database db_;
    std::unique_ptr<platform::ui::ListView> caller_view_;
    platform::ui::ListView& caller_ = make_caller();
    // Runs while the fixture is constructed, ahead of SetUp, so it prepares Qt itself before
    // creating the view.
    platform::ui::ListView& make_caller() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        testsupport::qt_app();
        caller_view_ = std::make_unique<platform::ui::ListView>(nullptr, platform::ui::ListView::Look::Grid);
        return *caller_view_;
    }
};

TEST_F(ImportDialog, BindsColumnsOfAnXlsSheetAndAppendsItsRowsToTheCallersGrid) {
    auto dialog = open("Vasales");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("数据转换导入"));
    EXPECT_EQ(control<QLabel>(*dialog, "标签1")->text().toStdString(),
              "系统数据字段与字段列对应规则：\r\n|*(0)|商品编号(1)|商品名称(2)|数量(3)|单价(4)");
    EXPECT_GE(testsupport::caption_contrast(control<QLabel>(*dialog, "标签2")), testsupport::readable_contrast);
    // The field grid shows the goods grid's columns.
    EXPECT_EQ(testsupport::shown_columns(dialog->fieldGrid()),
              (std::vector<std::string>{"*", "商品编号", "商品名称", "数量", "单价"}));

    browse(*dialog, xls_fixture);
    EXPECT_EQ(dialog->fileBox()->text().toStdString(), xls_fixture);
    ASSERT_EQ(dialog->sheetList()->count(), 3);
    EXPECT_EQ(dialog->sheetList()->currentText(), QStringLiteral("货品"));
    EXPECT_EQ(items(*dialog), (std::vector<std::string>{"商品编号", "商品名称", "数量", "单价", "生产日期"}));

    // 商品编号 -> 1; 数量 -> 1 is taken, then 3; 单价: the question is cancelled.
    script_.answer_number(1).answer_number(1).answer_number(3).cancel_input();
    toggle(*dialog, 0);
    toggle(*dialog, 2);
    toggle(*dialog, 3);
    // All four answers were used: the second 1 was refused with the message below and the question
    // asked again, and the cancel left 单价 unchecked.
    EXPECT_EQ(script_.pending(), 0u);
    EXPECT_EQ(messages(), (std::vector<std::string>{"当前列商品编号已经被绑定，请重新选择输入，谢谢。"}));
    EXPECT_EQ(checked(*dialog), (std::vector<int>{0, 2}));
    // Row 0 of the field grid shows, under each grid column, the sheet title bound to it.
    EXPECT_EQ(testsupport::shown_cell(dialog->fieldGrid(), 0, "商品编号"), "商品编号");
    EXPECT_EQ(testsupport::shown_cell(dialog->fieldGrid(), 0, "数量"), "数量");
    EXPECT_EQ(testsupport::shown_cell(dialog->fieldGrid(), 0, "单价"), "");

    // Drops the binding message so only the import's own message is checked.
    script_.clear();
    click(*dialog, "按钮2");
    EXPECT_EQ(messages(), (std::vector<std::string>{"数据转换导入完毕！"}));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->progressBar()->isVisible());
    ASSERT_EQ(testsupport::shown_rows(caller_view_.get()), 2);
    // The * column numbers appended rows from 1 here; 单价 stays empty because nothing was bound to
    // it.
    EXPECT_EQ(testsupport::shown_cell(&caller_, 0, "*"), "1");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 0, "商品编号"), "0012");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 0, "数量"), "3");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 0, "单价"), "");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 1, "商品编号"), "A-7");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 1, "数量"), "10");
    // Each entry is sheet position|grid column|title, in sheet-position order: 商品编号 at 0 into grid
    // column 1, 数量 at 2 into column 3.
    EXPECT_EQ(stored("Vasales"), "0|1|商品编号;2|3|数量");
}

TEST_F(ImportDialog, RememberedBindingsFindTheirColumnsByTitleInAnXlsxWhoseColumnsMoved) {
    // Kept from an import of the .xls, where 商品编号 was first and 数量 third.
    store("Vasales", "0|1|商品编号;2|3|数量");
    // A row already in the grid, which the import must keep ahead of the appended ones.
    caller_.list().add_row("1");
    caller_.list().set_cell(0, "商品编号", "已有");
    auto dialog = open("Vasales");
    // The remembered entries are matched by title, so 商品编号 is found at position 3 and 数量 at 1
    // without any column being checked by hand.
    browse(*dialog, write_moved_xlsx());
    EXPECT_EQ(items(*dialog), (std::vector<std::string>{"单价", "数量", "备注", "商品编号"}));
    click(*dialog, "按钮2");
    EXPECT_EQ(messages(), (std::vector<std::string>{"数据转换导入完毕！"}));
    ASSERT_EQ(testsupport::shown_rows(caller_view_.get()), 3);
    EXPECT_EQ(testsupport::shown_cell(&caller_, 0, "商品编号"), "已有");
    // Numbering of the * column goes on from the existing row.
    EXPECT_EQ(testsupport::shown_cell(&caller_, 1, "*"), "2");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 1, "商品编号"), "B-1");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 1, "数量"), "7");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 1, "单价"), "");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 2, "商品编号"), "B-2");
    EXPECT_EQ(testsupport::shown_cell(&caller_, 2, "数量"), "2");
    // Kept again under the positions they have now.
    EXPECT_EQ(stored("Vasales"), "1|3|数量;3|1|商品编号");
}

TEST_F(ImportDialog, APathTypedIntoTheFileBoxIsReadAsAChosenOneIs) {
    store("Vasales", "0|1|商品编号;2|3|数量");
    const std::string path = write_moved_xlsx();
    // Typed and Enter: its sheets and columns.
    {
        auto dialog = open("Vasales");
        QLineEdit* box = dialog->fileBox();
        box->setFocus();
        QTest::keyClicks(box, QString::fromStdString(path));
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        // Enter in the file box loads the sheets just as browsing does.
        EXPECT_EQ(dialog->sheetList()->currentText(), QStringLiteral("货品"));
        EXPECT_EQ(items(*dialog), (std::vector<std::string>{"单价", "数量", "备注", "商品编号"}));
    }
    // Pasted and 导入 pressed at once: the rows of that file.
    auto dialog = open("Vasales");
    dialog->fileBox()->setText(QString::fromStdString(path));
    // Without Enter, the import still reads the file named in the box, with the remembered
    // bindings.
    click(*dialog, "按钮2");
    EXPECT_EQ(messages(), (std::vector<std::string>{"数据转换导入完毕！"}));
    ASSERT_EQ(testsupport::shown_rows(caller_view_.get()), 2);
    EXPECT_EQ(testsupport::shown_cell(&caller_, 0, "商品编号"), "B-1");
}

TEST_F(ImportDialog, RememberedBindingsThatDoNotFitBindNothingAndImportNothing) {
    // In each case one entry does not fit, and the whole remembered value binds nothing, even the
    // entries that would fit.
    const char* cases[] = {
        "0|1;7|3",               // position past the sheet's five columns
        "0|1|商品编号;2|9|数量",  // grid column 9 of five
        "0|1|商品编号;1|2|规格",  // a title the sheet does not have
    };
    for (const char* value : cases) {
        store("Vasales", value);
        script_.clear();
        auto dialog = open("Vasales");
        browse(*dialog, xls_fixture);
        click(*dialog, "按钮2");
        ASSERT_EQ(messages().size(), 1u) << value;
        EXPECT_NE(messages()[0].find("未绑定任何字段"), std::string::npos) << value;
        EXPECT_TRUE(checked(*dialog).empty()) << value;
        EXPECT_EQ(testsupport::shown_cell(dialog->fieldGrid(), 0, "商品编号"), "") << value;
        // A refused import leaves the dialog open, the grid empty and the stored value as it was.
        EXPECT_TRUE(dialog->isVisible()) << value;
        EXPECT_EQ(caller_.list().row_count(), 0) << value;
        EXPECT_EQ(stored("Vasales"), value) << value;
    }
}

TEST_F(ImportDialog, AnUnreadableWorkbookGivesAMessageAndLosesNothing) {
    caller_.list().add_row("1");
    caller_.list().set_cell(0, "商品编号", "已有");
    const std::string text = (home_ / "goods.xls").string();
    // A text file under an .xls name, which the workbook reader cannot open.
    std::ofstream(text) << "商品编号,数量\n0012,3\n";
    auto dialog = open("Vasales");
    browse(*dialog, text);
    ASSERT_EQ(messages().size(), 1u);
    // rfind at 0 checks that the message starts with this text and the path.
    EXPECT_EQ(messages()[0].rfind("无法读取数据文件[" + text + "]", 0), 0u) << messages()[0];
    EXPECT_EQ(dialog->sheetList()->count(), 0);
    EXPECT_TRUE(items(*dialog).empty());

    // A workbook that goes away between binding and importing.
    const std::string copy = (home_ / "copy.xls").string();
    std::filesystem::copy_file(xls_fixture, copy);
    script_.clear();
    browse(*dialog, copy);
    script_.answer_number(1);
    toggle(*dialog, 0);
    // The file vanishes after the columns are bound, so only the import itself fails to read it.
    std::filesystem::remove(copy);
    click(*dialog, "按钮2");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("无法读取数据文件"), std::string::npos) << messages()[0];
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(testsupport::shown_rows(caller_view_.get()), 1);
    EXPECT_EQ(testsupport::shown_cell(&caller_, 0, "商品编号"), "已有");
    // A failed import keeps no bindings in sysset.ini.
    EXPECT_EQ(stored("Vasales"), "");

    // A workbook replaced by one without the bound column: named, nothing imported.
    std::filesystem::copy_file(xls_fixture, copy);
    script_.clear();
    browse(*dialog, copy);
    // Grid column 2 is bound to the sheet's 商品名称, which the replacing xlsx lacks.
    script_.answer_number(2);
    toggle(*dialog, 1);
    std::filesystem::copy_file(write_moved_xlsx(), copy, std::filesystem::copy_options::overwrite_existing);
    click(*dialog, "按钮2");
    ASSERT_EQ(messages().size(), 1u);
    // The message names the bound title that is missing.
    EXPECT_NE(messages()[0].find("[商品名称]"), std::string::npos) << messages()[0];
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(testsupport::shown_rows(caller_view_.get()), 1);
}

TEST_F(ImportDialog, AValueWithAControlCharacterIsRefusedNamingTheColumnAndNothingIsImported) {
    caller_.list().add_row("1");
    caller_.list().set_cell(0, "商品编号", "已有");
    // The fixture's second goods code "A-7" with a control character for its dash.
    std::string bytes;
    {
        std::ifstream in(xls_fixture, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = bytes.find("A-7");
    ASSERT_NE(at, std::string::npos);
    // Puts 0x01 in place of the dash of the first A-7 found in the file's bytes.
    bytes[at + 1] = '\x01';
    const std::string path = (home_ / "control.xls").string();
    std::ofstream(path, std::ios::binary) << bytes;

    auto dialog = open("Vasales");
    browse(*dialog, path);
    script_.answer_number(1).answer_number(3);
    toggle(*dialog, 0);
    toggle(*dialog, 2);
    script_.clear();
    click(*dialog, "按钮2");
    // The sheet's rows are counted with its title row as row 1, so A-7 is row 3; the whole import
    // is refused, 0012 included.
    EXPECT_EQ(messages(), (std::vector<std::string>{"工作表[货品]第3行的“商品编号”含有不能保存的控制字符，请修改！"}));
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(testsupport::shown_rows(caller_view_.get()), 1);
    EXPECT_EQ(testsupport::shown_cell(&caller_, 0, "商品编号"), "已有");
    // A refused import keeps no bindings either.
    EXPECT_EQ(stored("Vasales"), "");
}

TEST_F(ImportDialog, ASheetWithoutRowsSaysSoAndTheDialogStaysOpen) {
    // An empty key: no remembered bindings are looked up.
    auto dialog = open("");
    browse(*dialog, xls_fixture);
    // Two downs from 货品 pass 空表 and land on 仅标题.
    pick_sheet(*dialog, 2);
    EXPECT_EQ(dialog->sheetList()->currentText(), QStringLiteral("仅标题"));
    EXPECT_EQ(items(*dialog), (std::vector<std::string>{"商品编号", "数量"}));
    script_.answer_number(1);
    toggle(*dialog, 0);
    script_.clear();
    click(*dialog, "按钮2");
    EXPECT_EQ(messages(), (std::vector<std::string>{empty_sheet_text("仅标题")}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(caller_.list().row_count(), 0);

    // A sheet with nothing at all has no columns to check.
    auto* sheets = dialog->sheetList();
    sheets->setFocus();
    // Up from 仅标题 reaches 空表, the sheet between them.
    QTest::keyClick(sheets, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(sheets->currentText(), QStringLiteral("空表"));
    EXPECT_TRUE(items(*dialog).empty());
    script_.clear();
    click(*dialog, "按钮2");
    // With no column checked, the import asks for fields to be chosen and stays open.
    EXPECT_EQ(messages(), (std::vector<std::string>{"请选择需要转换的数据字段，谢谢！"}));
    EXPECT_TRUE(dialog->isVisible());
}

} // namespace
