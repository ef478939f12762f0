// The product maintenance window driven offscreen as a clerk uses it: the
// customer and product typed, parts added through the panel with the cost
// they make, a draft stored and reopened, a pick-up confirmed (the parts
// leave the stock, the record is locked on screen), and a refused pick-up
// keeping everything typed.
#include "common/login.h"
#include "common/maker_commands.h"
#include "db/installation_data.h"
#include "platform/maker/maker_pickers.h"
#include "platform/maker/picker_dialog.h"
#include "platform/maker/pickers.h"
#include "platform/ui/core/list_model.h"
#include "platform/ui/list_view.h"
#include "saleslib/core/entries.h"
#include "saleslib/core/library_context.h"
#include "saleslib/documents/product_maintenance.h"
#include "saleslib/documents/ui/install_sales_windows.h"
#include "saleslib/documents/ui/product_maintenance_window.h"
#include "tests/common/ui/modal_driver.h"
#include "tests/saleslib/window_clicks.h"
#include "tests/saleslib/window_fixture.h"
#include "tests/support/installed_folder.h"
#include "tests/support/view_probe.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace saleslib;
using testsupport::click;
using testsupport::shown_cell;
using testsupport::shown_rows;

class MaintenanceWindow : public testsupport::SalesWindowFixture {
protected:
    std::string battery_row;  // G1's stock row in 一号仓 (model X1, colour 黑色)
    std::string screen_row;   // G2's stock row in 二号仓
    void SetUp() override {
        SalesWindowFixture::SetUp();
        // A fatal failure in the base SetUp ends this one before any rows are inserted.
        if (HasFatalFailure()) return;
        insert("商品", {{"商品编号", "G1"}, {"商品名称", "电池"}, {"单位", "块"}, {"单价", "15.5"}});
        // G2's price is 0, so the screen part's price comes from what fill_record types.
        insert("商品", {{"商品编号", "G2"}, {"商品名称", "屏幕"}, {"单位", "片"}, {"单价", "0"}});
        insert("客户", {{"客户编号", "C01"}, {"客户名称", "城南五金"}});
        // Five batteries in stock, so a pick-up of 2 leaves 3.
        insert("shop_num_hp", {{"商品编号", "G1"},
                               {"分仓", "一号仓"},
                               {"规格", "标准"},
                               {"条形码", "6901"},
                               {"型号", "X1"},
                               {"颜色", "黑色"},
                               {"数量", "5"}});
        // The generated ID is read back by product number because every stock-row picker reply
        // below starts with it.
        battery_row = common::db_read_field_where(db, "shop_num_hp", "ID", common::sql_eq(db, "商品编号", "G1"));
        // One screen in stock, so taking one leaves 0.
        insert("shop_num_hp", {{"商品编号", "G2"}, {"分仓", "二号仓"}, {"规格", ""}, {"条形码", ""}, {"数量", "1"}});
        screen_row = common::db_read_field_where(db, "shop_num_hp", "ID", common::sql_eq(db, "商品编号", "G2"));
    }

    // Reads a stock row's 数量 by ID as a number, for EXPECT_DOUBLE_EQ.
    double stock(const std::string& row) {
        return platform::text::to_number(
            common::db_read_field_where(db, "shop_num_hp", "数量", common::sql_eq(db, "ID", row)));
    }

    // Picks the 维修状态 entry whose text is picked_up_state; if it is missing, ASSERT_GE fails the
    // test but returns only from this helper, so the caller keeps running.
    static void choose_picked_up(ProductMaintenanceWindow& window) {
        QComboBox* states = window.list("维修状态");
        const int at = states->findText(QString::fromUtf8(picked_up_state));
        ASSERT_GE(at, 0);
        states->setCurrentIndex(at);
    }

    // The customer typed, the product typed as free text, and two parts:
    // the battery through its name and stock row, the screen through the
    // picker with a price typed.
    void fill_record(ProductMaintenanceWindow& window) {
        // Replies are queued before the action that opens the picker. The second and third fields
        // of this reply become 客户编号框 C01 and 客户名称框 城南五金.
        prompts.answer_pick("7|C01|城南五金");
        type(window, "客户名称框", "城南", true);
        // An empty reply picks nothing, so the typed 旧收音机 stays as free text and fills both 商品编号框
        // and 商品名称框.
        prompts.answer_pick("");
        type(window, "商品名称框", "旧收音机", true);
        window.set_text("维修原因", "不开机");

        // Two replies consumed in order: the goods picker takes G1, then the stock-row picker
        // takes battery_row, whose 型号 and 颜色 fill the edit boxes while 单价 gets G1's 15.5.
        prompts.answer_pick("1|G1|电池|块").answer_pick(battery_row + "|6901|标准|一号仓");
        type(window, "名称", "电池", true);
        EXPECT_EQ(window.text("编号"), "G1");
        EXPECT_EQ(window.text("串号_编辑框"), "X1");
        EXPECT_EQ(window.text("颜色_编辑框"), "黑色");
        EXPECT_EQ(window.text("单价"), "15.5");
        // 2 × 15.5 gives this part a cost of 31.
        type(window, "数量", "2");
        click(&window, "加入按钮");

        // The screen comes through the 按钮4 picker, and its stock row has an empty barcode and
        // spec.
        prompts.answer_pick("2|G2|屏幕|片").answer_pick(screen_row + "|||二号仓");
        click(&window, "按钮4");
        // The typed 3 replaces G2's price of 0.
        type(window, "单价", "3");
        type(window, "数量", "0");
        click(&window, "加入按钮");  // a part of quantity 0 is not added
        type(window, "数量", "1");
        // Quantity 1 at 3 adds 3, so the total becomes 31 + 3 = 34.
        click(&window, "加入按钮");
    }
};

TEST_F(MaintenanceWindow, PartsAddedThroughThePanelShowInTheGridWithTheirCost) {
    ProductMaintenanceWindow window(db);
    window.show();
    fill_record(window);
    EXPECT_EQ(window.text("客户编号框"), "C01");
    EXPECT_EQ(window.text("客户名称框"), "城南五金");
    EXPECT_EQ(window.text("商品编号框"), "旧收音机");
    EXPECT_EQ(window.text("商品名称框"), "旧收音机");
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "配件名称"), "电池");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "型号"), "X1");
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "数量"), "2");
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "配件名称"), "屏幕");
    EXPECT_EQ(shown_cell(window.grid_view(), 1, "单价"), "3");
    // 34.00 is 2 × 15.5 + 1 × 3, shown with two decimals.
    EXPECT_EQ(window.text("维修费用"), "34.00");
    EXPECT_EQ(window.text("名称"), "");  // the panel is emptied after adding

    // Row 1 is the screen. Removing it takes off 3, leaving 31.00.
    window.grid().set_current_row(1);
    click(&window, "超级按钮4");
    EXPECT_EQ(shown_rows(window.grid_view()), 1);
    EXPECT_EQ(window.text("维修费用"), "31.00");
    // No queued picker reply is left unused.
    EXPECT_EQ(prompts.pending(), 0u);
    // Keeps an image of the window. Nothing in the test checks it.
    window.grab().save(QStringLiteral("/tmp/product_maintenance_window.png"));
}

TEST_F(MaintenanceWindow, EscClosesTheWindowAskingFirstWhenPartsAreUnsaved) {
    ProductMaintenanceWindow empty(db);
    empty.show();
    // An empty window closes on Escape without asking.
    QTest::keyClick(empty.box("名称"), Qt::Key_Escape);
    EXPECT_FALSE(empty.isVisible());
    EXPECT_TRUE(prompts.shown().empty());

    ProductMaintenanceWindow window(db);
    window.show();
    fill_record(window);
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    // The first Escape meets the cancel answer, which keeps the window and its two rows. The
    // second meets ok, and the window closes.
    prompts.answer_cancel().answer_ok();
    QTest::keyClick(window.box("名称"), Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().text, unsaved_lines_question);
    EXPECT_EQ(shown_rows(window.grid_view()), 2);
    QTest::keyClick(window.box("名称"), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prompts.pending(), 0u);
}

TEST_F(MaintenanceWindow, ADraftLeavesTheScreenAndReopensWithItsParts) {
    ProductMaintenanceWindow window(db);
    window.show();
    fill_record(window);
    // The number shown before saving must be the one stored.
    const std::string preview = window.text("维修编号");
    click(&window, "保存");
    EXPECT_EQ(shown_messages().back(), maintenance_done_message);
    // "1=1" reads the only record this test stores.
    const std::string number = common::db_read_field_where(db, "list_hpwx", "维修编号", "1=1");
    EXPECT_EQ(number, preview);
    // Saving stores a draft as 未确认.
    EXPECT_EQ(common::db_read_field_eq(db, "list_hpwx", "状态", "维修编号", number), "未确认");
    // A new record is on screen.
    EXPECT_EQ(shown_rows(window.grid_view()), 0);
    EXPECT_EQ(window.text("客户名称框"), "");
    EXPECT_NE(window.text("维修编号"), number);
    // A draft does not raise document_saved. The pick-up test expects 1.
    EXPECT_EQ(library_context().document_saved, 0);

    const std::string id = common::db_read_field_eq(db, "list_hpwx", "ID", "维修编号", number);
    // The reply's first two fields, ID and number, choose the record in the picker that 超级按钮8
    // opens.
    prompts.answer_pick(id + "|" + number + "||");
    click(&window, "超级按钮8");
    EXPECT_EQ(window.text("维修编号"), number);
    EXPECT_EQ(window.text("客户名称框"), "城南五金");
    EXPECT_EQ(window.text("维修原因"), "不开机");
    EXPECT_EQ(window.text("维修费用"), "34.00");
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_EQ(shown_cell(window.grid_view(), 0, "配件名称"), "电池");
    // A reopened draft stays editable.
    EXPECT_TRUE(window.button("保存")->isEnabled());
    EXPECT_TRUE(window.date("送修日期")->isEnabled());
}

TEST_F(MaintenanceWindow, APickUpTakesThePartsOutAndLocksTheRecordOnScreen) {
    ProductMaintenanceWindow window(db);
    window.show();
    fill_record(window);
    choose_picked_up(window);
    // Each part's stock row is asked before anything is written.
    prompts.answer_pick(battery_row + "|6901|标准|一号仓").answer_pick(screen_row + "|||二号仓");
    // 处理 asks both stock-row pickers first, then writes.
    click(&window, "处理");
    EXPECT_EQ(shown_messages().back(), maintenance_done_message);
    EXPECT_EQ(prompts.pending(), 0u);
    const std::string number = window.text("维修编号");
    EXPECT_EQ(common::db_read_field_eq(db, "list_hpwx", "状态", "维修编号", number), "已锁定");
    // 5 − 2 = 3 batteries and 1 − 1 = 0 screens.
    EXPECT_DOUBLE_EQ(stock(battery_row), 3);
    EXPECT_DOUBLE_EQ(stock(screen_row), 0);
    // The record stays on screen, locked, and counts as stored.
    EXPECT_EQ(window.text("状态"), "已锁定");
    EXPECT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_FALSE(window.button("处理")->isEnabled());
    EXPECT_FALSE(window.button("保存")->isEnabled());
    for (const char* name : {"送修日期", "维修日期", "取件日期"}) EXPECT_FALSE(window.date(name)->isEnabled()) << name;
    // Unlike a draft, the pick-up counts as a stored document.
    EXPECT_EQ(library_context().document_saved, 1);

    // Reopened later: still locked.
    click(&window, "超级按钮6");
    const std::string id = common::db_read_field_eq(db, "list_hpwx", "ID", "维修编号", number);
    prompts.answer_pick(id + "|" + number + "||");
    click(&window, "超级按钮8");
    // After the record is read back through 超级按钮8, its controls are disabled again, so the lock
    // holds on reopening as well as in the window that did the pick-up.
    EXPECT_FALSE(window.button("保存")->isEnabled());
    for (const char* name : {"送修日期", "维修日期", "取件日期"}) EXPECT_FALSE(window.date(name)->isEnabled()) << name;
}

// At 处理 the stock-row picker of each part starts on the row the clerk
// took for it when it was added, not on the first row of its barcode.
TEST_F(MaintenanceWindow, APickUpsPickerStartsOnThePartsChosenStockRow) {
    // A second G1 row with the same barcode 6901, in 二号仓 with 4 in stock. A picker that started on
    // the barcode's first row would show 一号仓 here.
    insert("shop_num_hp",
           {{"商品编号", "G1"}, {"分仓", "二号仓"}, {"规格", "标准"}, {"条形码", "6901"}, {"数量", "4"}});
    const std::string second_row = common::db_read_field_where(
        db, "shop_num_hp", "ID", common::sql_eq(db, "商品编号", "G1") + " and " + common::sql_eq(db, "分仓", "二号仓"));
    ProductMaintenanceWindow window(db);
    window.show();
    prompts.answer_pick("7|C01|城南五金");
    type(window, "客户名称框", "城南", true);
    prompts.answer_pick("");
    type(window, "商品名称框", "旧收音机", true);
    // The first part takes second_row and the second takes battery_row, so the pickers must start
    // on 二号仓 and then 一号仓.
    for (const std::string& row : {second_row, battery_row}) {
        prompts.answer_pick("1|G1|电池|块").answer_pick(row + "|6901|标准|");
        type(window, "名称", "电池", true);
        type(window, "数量", "1");
        click(&window, "加入按钮");
    }
    ASSERT_EQ(shown_rows(window.grid_view()), 2);
    choose_picked_up(window);

    // The maker's stock-row picker itself, taken as it starts.
    class RealStockPicker : public platform::ui::ScriptedPrompter {
    public:
        std::vector<std::string> started_on;
        std::string pick(const std::string& picker, const std::vector<std::string>& arguments) override {
            if (picker != "分仓详细商品选择") return ScriptedPrompter::pick(picker, arguments);
            testsupport::when_modal<platform::maker::PickerDialog>([this](platform::maker::PickerDialog& dialog) {
                const int row = dialog.list()->list().current_row();
                started_on.push_back(row < 0 ? std::string() : shown_cell(dialog.list(), row, "分仓"));
                dialog.choose();
            });
            return platform::maker::stock_line_picker(arguments);
        }
    } picker;
    {
        // While the scope lives, prompts go to picker. The braces end it right after 处理.
        const platform::ui::PrompterScope scope(picker);
        click(&window, "处理");
    }
    EXPECT_EQ(picker.started_on, (std::vector<std::string>{"二号仓", "一号仓"}));
    // Each row lost the one part taken from it: 4 − 1 = 3 and 5 − 1 = 4.
    EXPECT_DOUBLE_EQ(stock(second_row), 3);
    EXPECT_DOUBLE_EQ(stock(battery_row), 4);
}

TEST_F(MaintenanceWindow, ARefusedPickUpKeepsEverythingTyped) {
    ProductMaintenanceWindow window(db);
    window.show();
    fill_record(window);
    choose_picked_up(window);
    // The empty second reply leaves the screen without a stock row. 处理 refuses with a message
    // naming 屏幕, and although the battery's row was answered, its stock stays 5 and no record is
    // stored.
    prompts.answer_pick(battery_row + "|6901|标准|一号仓").answer_pick("");
    click(&window, "处理");
    EXPECT_EQ(shown_messages().back(), "配件[屏幕]没有选择出库库存，不能处理！");
    EXPECT_EQ(common::db_count(db, "list_hpwx"), "0");
    EXPECT_DOUBLE_EQ(stock(battery_row), 5);
    EXPECT_EQ(shown_rows(window.grid_view()), 2);
    EXPECT_EQ(window.text("客户名称框"), "城南五金");
    EXPECT_TRUE(window.button("处理")->isEnabled());

    // Without a customer or product nothing is stored either.
    window.set_text("客户名称框", "");
    window.set_text("客户编号框", "");
    click(&window, "保存");
    EXPECT_EQ(shown_messages().back(), maintenance_incomplete_message);
    EXPECT_EQ(common::db_count(db, "list_hpwx"), "0");
    EXPECT_TRUE(window.button("保存")->isEnabled());
}

TEST_F(MaintenanceWindow, ColoursComeFromThePickListAndAFormPrintWaitsForAStoredRecord) {
    insert("setup_sz", {{"类型", "颜色"}, {"项目", "红色"}});
    ProductMaintenanceWindow window(db);
    window.show();
    // The 按钮10 picker lists the 颜色 pick list, and the reply's second field fills 颜色_编辑框.
    prompts.answer_pick("3|红色||");
    click(&window, "按钮10");
    EXPECT_EQ(window.text("颜色_编辑框"), "红色");
    // Printing the form (超级按钮1) is refused while the record is neither processed nor saved.
    click(&window, "超级按钮1");
    EXPECT_EQ(shown_messages().back(), "表单尚未处理或保存！");
}

// The colour picker's list: the items of the one pick list, a search
// matched as typed.
TEST_F(MaintenanceWindow, TheColourPickerOffersThePickListsItems) {
    // Three colours, plus a 维修状态 item containing 红 that must not appear among colours.
    for (const char* colour : {"红色", "黑色", "100%红"}) insert("setup_sz", {{"类型", "颜色"}, {"项目", colour}});
    insert("setup_sz", {{"类型", "维修状态"}, {"项目", "红色警报"}});
    const auto texts = [](const platform::maker::PickerList& list) {
        std::vector<std::string> shown;
        for (const platform::maker::PickerRow& row : list.rows) shown.push_back(row.cells.at(0));
        return shown;
    };
    EXPECT_EQ(texts(platform::maker::pick_list_item_rows(db, "颜色", "")),
              (std::vector<std::string>{"红色", "黑色", "100%红"}));
    // The % is matched literally, so "%红" finds only 100%红 and not every red.
    EXPECT_EQ(texts(platform::maker::pick_list_item_rows(db, "颜色", "%红")), (std::vector<std::string>{"100%红"}));
    const platform::maker::PickerList red = platform::maker::pick_list_item_rows(db, "颜色", "黑");
    ASSERT_EQ(red.rows.size(), 1u);
    std::string colour;
    // The row's reply splits into at least one field, and the first field is the colour's text.
    EXPECT_GT(common::split_picker_reply(red.rows.front().reply, &colour), 0);
    EXPECT_EQ(colour, "黑色");
}

// After install_sales_windows, both the maintenance and the requirements windows have an opener.
TEST(SalesWindowsInstalled, MaintenanceAndRequirementsHaveTheirWindows) {
    install_sales_windows();
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::product_maintenance));
    EXPECT_TRUE(has_sales_window_opener(SalesWindow::material_requirements));
}

} // namespace
