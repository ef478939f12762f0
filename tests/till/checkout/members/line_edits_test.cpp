// The line edits of the main till window on real databases: the supervisor
// check on every path that changes a line, the note, the selection, the
// totals and the pickers.
#include "till/checkout/line_edits.h"

#include "tests/till/checkout/members/members_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace till_members_test {
namespace {

using platform::ui::PromptKind;

const Goods chips{"SP002", "薯片", "零食", "1"};

// SetUp gives this password to the administrator account; cashiers must type it to pass the
// supervisor check.
constexpr const char* supervisor_password = "boss-8866";

// Row 0 is water 2 at 10.00 with −1.00 per unit (amount 18.00) and row 1 is chips 1 at 6.50, so
// the untouched totals are 24.50 and 3.
class LineEditsTest : public MembersFixture {
protected:
    SaleScreen screen;

    void SetUp() override {
        MembersFixture::SetUp();
        set_password(db::administrator_login, supervisor_password);
        add_line(screen, water, "2", "10.00", "-1.00");
        add_line(screen, chips, "1", "6.50", "0.00");
        screen.销售商品列表框1.set_current_row(0);
    }

    // A line edit whose window sets the current line's price to 12.00.
    till::DiscountWindowOpener price_window(int& opened) {
        // The opener counts its calls and writes 12.00 into the current row's price instead of
        // showing a window, so a test sees whether edit_sale_line got past the supervisor check;
        // opened is captured by reference and must outlive the call.
        return [&opened](SaleScreen& s) {
            ++opened;
            s.销售商品列表框1.set_cell(s.销售商品列表框1.current_row(), "单价", "12.00");
        };
    }
};

TEST_F(LineEditsTest, SupervisorCheck) {
    struct Case {
        const char* name;
        std::string login;
        std::optional<std::string> adminuser;  // nullopt: not in sysset.ini
        std::optional<std::string> typed;      // nullopt: no prompt expected
        bool cancel;
        bool authorised;
    };
    // The enciphered text in which passwords are kept; a case types it to show that the stored
    // text itself is refused.
    const std::string stored_hex = common::rc4_encrypt_hex(supervisor_password, common::text_cipher_key());
    // Gives the 店长 account its own password for the cases that name it as adminuser.
    set_password("店长", "store-1");
    // Signing in as the administrator or as the adminuser account passes without a prompt; any
    // other login must type that account's password, and an adminuser with no account refuses even
    // an empty answer.
    const std::vector<Case> cases = {
        {"the supervisor is signed in", db::administrator_login, std::nullopt, std::nullopt, false, true},
        {"the adminuser account is signed in", "店长", std::string("店长"), std::nullopt, false, true},
        {"right password", db::cashier_login, std::nullopt, std::string(supervisor_password), false, true},
        {"wrong password", db::cashier_login, std::nullopt, std::string("boss-8867"), false, false},
        {"stored text typed", db::cashier_login, std::nullopt, stored_hex, false, false},
        {"cancelled", db::cashier_login, std::nullopt, std::string(), true, false},
        {"adminuser's own password", db::cashier_login, std::string("店长"), std::string("store-1"), false, true},
        {"adminuser with no account", db::cashier_login, std::string("无此人"), std::string(""), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        sign_in(c.login);
        // Removed every pass so an adminuser written by an earlier case cannot carry into the
        // next.
        std::filesystem::remove(platform::files::program_path("sysset.ini"));
        if (c.adminuser) sysset("adminuser", *c.adminuser);
        if (c.cancel) prompts.cancel_input();
        else if (c.typed) prompts.answer_text(*c.typed);

        EXPECT_EQ(till::authorise_supervisor(db), c.authorised);
        // No answer left pending means the check asked for every answer the case queued.
        EXPECT_EQ(prompts.pending(), 0u);
        EXPECT_TRUE(prompts.messages().empty());
        if (c.typed) {
            ASSERT_EQ(prompts.shown().size(), 1u);
            const auto& box = prompts.shown()[0];
            EXPECT_EQ(box.kind, PromptKind::InputText);
            EXPECT_TRUE(box.password);
            EXPECT_EQ(box.caption, "操作授权：");
            // The prompt names the account whose password is wanted: the adminuser from sysset.ini
            // when set, otherwise 管理员.
            EXPECT_EQ(box.text, "请输入超级权限用户密码：\r\n超级权限用户：" + c.adminuser.value_or("管理员"));
        } else {
            EXPECT_TRUE(prompts.shown().empty());
        }
    }
}

TEST_F(LineEditsTest, LineDiscountEditNeedsTheSupervisor) {
    int opened = 0;
    // Refused: nothing opens, nothing changes.
    prompts.answer_text("wrong");
    // The refused password stops edit_sale_line before the opener runs, so the price stays 10.00.
    till::edit_sale_line(screen, db, price_window(opened));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(cell(screen, 0, "单价"), "10.00");

    // No current row: not even the password is asked.
    screen.销售商品列表框1.set_current_row(-1);
    // With no current row edit_sale_line returns before asking; shown() still counts only the
    // prompt of the refused attempt above, since prompts was not cleared.
    till::edit_sale_line(screen, db, price_window(opened));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(prompts.pending(), 0u);
    EXPECT_EQ(prompts.shown().size(), 1u);

    screen.销售商品列表框1.set_current_row(0);
    screen.商品数量 = "5";
    screen.focus = "会员名称";
    prompts.answer_text(supervisor_password);
    till::edit_sale_line(screen, db, price_window(opened));
    EXPECT_EQ(opened, 1);
    // Price 12.00 on quantity 2 with −1.00 per unit: 24.00 − 2.00 = 22.00; with chips the total is
    // 28.50, quantities 3.00, and the discount label 1.00 × 2 = 2.00.
    EXPECT_EQ(cell(screen, 0, "金额"), "22.00");
    EXPECT_EQ(screen.商品金额, "22.00");
    EXPECT_EQ(screen.合计金额, "28.50");
    EXPECT_EQ(screen.合计数量, "3.00");
    EXPECT_EQ(screen.销售折扣金额, "优惠折扣：2.00");
    // A completed edit resets the quantity box to 1 and moves the focus to 商品编码, whatever they
    // held before.
    EXPECT_EQ(screen.商品数量, "1");
    EXPECT_EQ(screen.focus, "商品编码");
}

TEST_F(LineEditsTest, RecordEditorEditNeedsTheSupervisorAndLocksTheGoodsNumber) {
    std::optional<int> locked;
    int opened = 0;
    // The editor records the column it was told to lock and sets the current row's quantity to 4.
    auto editor = [&](ListModel& grid, std::optional<int> column) {
        ++opened;
        locked = column;
        grid.set_cell(grid.current_row(), "数量", "4");
    };
    // Cancelling the password prompt keeps the editor from opening at all.
    prompts.cancel_input();
    till::edit_sale_line_record(screen, db, editor);
    EXPECT_EQ(opened, 0);

    screen.销售商品列表框1.set_current_row(1);
    prompts.answer_text(supervisor_password);
    till::edit_sale_line_record(screen, db, editor);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(locked, screen.销售商品列表框1.column_index("商品编号"));
    // Chips at 4 × 6.50 = 26.00; totals become 18.00 + 26.00 = 44.00 and 2 + 4 = 6.00.
    EXPECT_EQ(cell(screen, 1, "金额"), "26.00");
    EXPECT_EQ(screen.合计金额, "44.00");
    EXPECT_EQ(screen.合计数量, "6.00");
}

// The quantity box is the cashier's own path: no supervisor is asked.
TEST_F(LineEditsTest, QuantityBoxChangesTheLineWithoutTheSupervisor) {
    struct Case {
        const char* name;
        std::string box;
        std::optional<std::string> typed;  // nullopt: no prompt expected
        const char* quantity;
        const char* amount;
    };
    // The cases run in order on the same row: the empty box changes nothing, 3 sets the row to 3 ×
    // 10.00 − 3 × 1.00 = 27.00, and every later refused text leaves that 3 and 27.00 in place.
    const std::vector<Case> cases = {
        {"empty box", "", std::nullopt, "2", "18.00"},
        {"typed", "3", std::nullopt, "3", "27.00"},
        {"zero", "0", std::nullopt, "3", "27.00"},
        {"letters", "abc", std::nullopt, "3", "27.00"},
        {"nan", "nan", std::nullopt, "3", "27.00"},
        {"inf", "inf", std::nullopt, "3", "27.00"},
        {"exponent", "1e308", std::nullopt, "3", "27.00"},
        {"negative", "-2", std::nullopt, "3", "27.00"},
        {"beyond the column", "10000000000000", std::nullopt, "3", "27.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        screen.商品数量 = c.box;
        screen.focus.clear();
        if (c.typed) prompts.answer_text(*c.typed);
        till::enter_line_quantity(screen, db);
        // Only the empty box and 3 pass silently; each other text draws one quantity_refused box.
        const bool refused = !c.box.empty() && c.box != "3";
        ASSERT_EQ(prompts.shown().size(), refused ? 1u : 0u);
        if (refused) {
            EXPECT_EQ(prompts.shown()[0].text, till::quantity_refused);
        }
        EXPECT_EQ(cell(screen, 0, "数量"), c.quantity);
        EXPECT_EQ(cell(screen, 0, "金额"), c.amount);
        // Even a refused quantity resets the box to 1 and the focus to 商品编码.
        EXPECT_EQ(screen.商品数量, "1");
        EXPECT_EQ(screen.focus, "商品编码");
    }
    // After all cases: 27.00 + 6.50 and 3 + 1.
    EXPECT_EQ(screen.合计金额, "33.50");
    EXPECT_EQ(screen.合计数量, "4.00");
}

TEST(QuantityText, OnlyAFinitePositiveQuantityTheColumnHoldsIsRead) {
    struct Case {
        const char* text;
        std::optional<double> read;
    };
    // Spaces around the number are accepted, a leading plus is not; 0.00001 is read while 0.000004
    // is refused, and 9999999999999.99999 reads as largest_quantity while 10000000000000 is
    // refused.
    const Case cases[] = {
        {"3", 3.0},
        {" 2.5 ", 2.5},
        {".5", 0.5},
        {"0.00001", 0.00001},
        {"9999999999999.99999", till::largest_quantity},
        {"0", std::nullopt},
        {"0.000004", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e308", std::nullopt},
        {"-1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"10000000000000", std::nullopt},
        {"+1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> read = till::read_quantity(c.text);
        ASSERT_EQ(read.has_value(), c.read.has_value());
        if (read) {
            EXPECT_DOUBLE_EQ(*read, *c.read);
        }
    }
}

TEST_F(LineEditsTest, TheRecordEditorsQuantityAndNoteFollowTheSameRules) {
    prompts.answer_text(supervisor_password);
    // The editor writes a refused quantity and a new price in the same row.
    till::edit_sale_line_record(screen, db, [](ListModel& grid, std::optional<int>) {
        grid.set_cell(grid.current_row(), "数量", "1e308");
        grid.set_cell(grid.current_row(), "单价", "99.00");
    });
    EXPECT_EQ(cell(screen, 0, "数量"), "2");
    // Refusing the quantity restores the whole row, price included, not only the bad cell.
    EXPECT_EQ(cell(screen, 0, "单价"), "10.00") << "the whole row went back";
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, till::quantity_refused);
    EXPECT_EQ(screen.合计金额, "24.50");
}

TEST_F(LineEditsTest, ANoteTheColumnCannotHoldIsRefused) {
    std::string longest;
    // 200 copies of a character that takes three bytes in UTF-8; keeping it shows the limit counts
    // characters, not bytes.
    for (int i = 0; i < 200; ++i) longest += "备";
    struct Case {
        const char* name;
        std::string typed;
        bool kept;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"200 characters", longest, true, ""},
        {"201 characters", longest + "x", false, "商品备注不能超过200个字符！"},
        {"not UTF-8", std::string("ab\xff\xfe"), false, "商品备注含有无效字符，请重新输入！"},
        {"a control character", std::string("a\x01") + "b", false, "商品备注含有无效字符，请重新输入！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        screen.销售商品列表框1.set_cell(0, "备注", "原备注");
        prompts.answer_text(c.typed);
        till::edit_line_note(screen);
        // A refused note leaves the row's previous note in place.
        EXPECT_EQ(cell(screen, 0, "备注"), c.kept ? c.typed : std::string("原备注"));
        const auto messages = prompts.messages();
        if (c.kept) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
        }
    }
}

TEST_F(LineEditsTest, LineNote) {
    struct Case {
        const char* name;
        std::optional<std::string> typed;  // nullopt: cancelled
        const char* note;
    };
    screen.销售商品列表框1.set_cell(0, "备注", "原备注");
    // A blank or empty answer stores two spaces, the note add_line gives a new row, while text
    // with a word keeps its spaces as typed.
    const std::vector<Case> cases = {
        {"cancelled", std::nullopt, "原备注"},
        {"blank", std::string("   "), "  "},
        {"empty", std::string(""), "  "},
        {"spaces kept around a word", std::string(" 赠品 "), " 赠品 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        screen.销售商品列表框1.set_cell(0, "备注", "原备注");
        if (c.typed) prompts.answer_text(*c.typed);
        else prompts.cancel_input();
        till::edit_line_note(screen);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].text, "编辑修改当前商品项备注：");
        EXPECT_EQ(prompts.shown()[0].caption, "商品备注");
        // The prompt opens on the row's current note.
        EXPECT_EQ(prompts.shown()[0].initial, "原备注");
        EXPECT_FALSE(prompts.shown()[0].password);
        EXPECT_EQ(cell(screen, 0, "备注"), c.note);
    }
    prompts.clear();
    screen.销售商品列表框1.set_current_row(-1);
    till::edit_line_note(screen);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(LineEditsTest, SelectionStaysWithinTheGrid) {
    add_line(screen, water, "1", "1.00", "0.00");  // three rows
    struct Case {
        int from;
        int step;
        int to;
    };
    // Steps past either end stay on the first or last row, and with no selection (−1) either step
    // lands on row 0.
    for (const Case& c :
         {Case{0, -1, 0}, Case{2, 1, 2}, Case{1, 1, 2}, Case{1, -1, 0}, Case{-1, 1, 0}, Case{-1, -1, 0}}) {
        screen.销售商品列表框1.set_current_row(c.from);
        till::move_sale_selection(screen, c.step);
        EXPECT_EQ(screen.销售商品列表框1.current_row(), c.to) << c.from << " " << c.step;
    }
    SaleScreen empty;
    till::move_sale_selection(empty, 1);
    // On an empty grid there is no row to move to, so the selection stays −1.
    EXPECT_EQ(empty.销售商品列表框1.current_row(), -1);
}

TEST_F(LineEditsTest, TotalsAndLineAmounts) {
    SaleScreen s;
    add_line(s, water, "5", "10.00", "-2.50");
    // Set by hand to the value the cells already give: 5 × (10.00 − 2.50) = 37.50.
    s.销售商品列表框1.set_cell(0, "金额", "37.50");
    add_line(s, chips, "1.5", "3.33", "0.00");
    till::recompute_sale_totals(s);
    // The label sums discount × quantity over the rows: 2.50 × 5 = 12.50, chips adding nothing.
    EXPECT_EQ(s.销售折扣金额, "优惠折扣：12.50");
    EXPECT_EQ(s.合计数量, "6.50");
    EXPECT_EQ(s.合计金额, "42.50");  // 37.50 + 5.00 (4.995 written as 5.00)
    EXPECT_EQ(till::line_amount_text(s.销售商品列表框1, 1), "5.00");
    // A row past the end gives 0.00.
    EXPECT_EQ(till::line_amount_text(s.销售商品列表框1, 7), "0.00");
    // A surcharge counts the same way.
    s.销售商品列表框1.set_cell(1, "折扣", "0.67");
    // A positive discount adds to the price: (3.33 + 0.67) × 1.5 = 6.00.
    EXPECT_EQ(till::line_amount_text(s.销售商品列表框1, 1), "6.00");
}

TEST_F(LineEditsTest, PickersFillTheirBoxes) {
    const std::string handle = platform::db::publish_connection(db);
    screen.营业员 = "旧营业员";
    screen.focus.clear();
    // A picker answer has the form flag|fields|; flag 1 means a choice, so the last answer, flag
    // 0, leaves the clerk chosen first.
    prompts.answer_pick("1|E01|刘营业|")
        .answer_pick("1|Y01|陈导购|")
        .answer_pick("1|C01|华联超市|")
        .answer_pick("0|||");
    till::choose_clerk(screen, db);
    till::choose_guide(screen, db);
    till::choose_customer(screen, db);
    till::choose_clerk(screen, db);  // closed without a choice

    EXPECT_EQ(screen.营业员, "刘营业");
    EXPECT_EQ(screen.业务员, "陈导购");
    EXPECT_EQ(screen.客户编号, "C01");
    EXPECT_EQ(screen.客户名称, "华联超市");
    EXPECT_EQ(screen.focus, "商品编码");
    const auto& shown = prompts.shown();
    ASSERT_EQ(shown.size(), 4u);
    const char* objects[] = {"员工", "业务员", "客户", "员工"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i].caption, "选择对象");
        // Each picker gets the published connection handle, the object kind and two empty
        // arguments.
        EXPECT_EQ(shown[i].arguments, (std::vector<std::string>{handle, objects[i], "", ""}));
    }
}

TEST_F(LineEditsTest, WarehousePickerKeepsTheWarehouseInTheSettings) {
    screen.分仓 = "主仓库";
    // The second answer is empty: the picker closed without a choice.
    prompts.answer_pick("1|门店仓|").answer_pick("");
    till::choose_till_warehouse(screen, db);
    EXPECT_EQ(screen.分仓, "门店仓");
    // A chosen warehouse is also stored under posstorer in [possale] of sysset.ini.
    EXPECT_EQ(sysset_value("posstorer"), "门店仓");
    EXPECT_EQ(prompts.shown()[0].caption, "选择分仓");
    EXPECT_EQ(prompts.shown()[0].arguments,
              (std::vector<std::string>{platform::db::publish_connection(db), "商品", ""}));

    // Nothing chosen: the unchanged warehouse is written again.
    sysset("posstorer", "别处");
    till::choose_till_warehouse(screen, db);
    EXPECT_EQ(screen.分仓, "门店仓");
    EXPECT_EQ(sysset_value("posstorer"), "门店仓");
}

} // namespace
} // namespace till_members_test
