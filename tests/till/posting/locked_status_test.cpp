// Locking and unlocking the documents behind a checkout of a sale or of a
// return, through the form definitions.
#include "tests/till/posting/posting_fixture.h"

#include "common/documents/locked_status.h"

namespace posting_test {
namespace {

// SetUp posts a cash sale of one water line and inserts return TH1 with its checkout JZ-R1, both
// 已处理, so every test starts with the sale's three documents locked and the return's two only
// processed.
class LockedStatusTest : public PostingFixture {
protected:
    till::PostingResult sale_posted;
    const std::string return_checkout = "JZ-R1";

    void SetUp() override {
        PostingFixture::SetUp();
        // Stops here when the base fixture failed fatally, so no sale is posted against a broken
        // database.
        if (HasFatalFailure()) return;
        till::SaleScreen screen = sale({water_line(1)});
        sale_posted = pay_in_cash(screen, db);
        ASSERT_TRUE(sale_posted.ok);
        insert("销售退货", {{"销售退货单编号", "TH1"}, {"状态", "已处理"}});
        insert("客户结帐", {{"客户结帐单编号", return_checkout},
                            {"结帐类型", "销售退货"},
                            {"货单编号", "TH1"},
                            {"货单状态", "已处理"}});
        // Clears the messages of posting the sale, so that only those of the call under test are
        // counted.
        prompts.clear();
    }

    // 状态 of the sale's order and delivery, 货单状态 of its checkout, 状态 of
    // the return and 货单状态 of the return's checkout.
    std::vector<std::string> statuses() {
        return {document("销售订货", "销售订货单编号", sale_posted.order_number).at("状态"),
                document("销售送货", "销售送货单编号", sale_posted.delivery_number).at("状态"),
                document("客户结帐", "客户结帐单编号", sale_posted.checkout_number).at("货单状态"),
                document("销售退货", "销售退货单编号", "TH1").at("状态"),
                document("客户结帐", "客户结帐单编号", return_checkout).at("货单状态")};
    }
};

TEST_F(LockedStatusTest, EachCheckoutTypeLocksItsOwnDocuments) {
    // Paying the sale locks its order, delivery and checkout; the inserted return is not touched.
    ASSERT_EQ(statuses(), (std::vector<std::string>{"已锁定", "已锁定", "已锁定", "已处理", "已处理"}));

    struct Case {
        std::string checkout;
        int mode;
        std::optional<bool> show;
        std::string message;              // empty: none shown
        std::vector<std::string> after;
    };
    const std::string sale_checkout = sale_posted.checkout_number;
    // The cases run in order, each starting from the statuses the one before left. Going by the
    // rows, mode 1 locks and modes 0 and 2 unlock. A show of false silences the message. A
    // checkout that does not exist changes nothing and shows nothing.
    const std::vector<Case> cases = {
        {sale_checkout, 0, std::nullopt, "销售订单已解锁！", {"已解锁", "已解锁", "已解锁", "已处理", "已处理"}},
        {return_checkout, 1, std::nullopt, "销售退货单已锁定！", {"已解锁", "已解锁", "已解锁", "已锁定", "已锁定"}},
        {return_checkout, 0, false, "", {"已解锁", "已解锁", "已解锁", "已解锁", "已解锁"}},
        {sale_checkout, 1, true, "销售订单已锁定！", {"已锁定", "已锁定", "已锁定", "已解锁", "已解锁"}},
        {return_checkout, 2, true, "销售退货单已解锁！", {"已锁定", "已锁定", "已锁定", "已解锁", "已解锁"}},
        {"没有这张单", 1, true, "", {"已锁定", "已锁定", "已锁定", "已解锁", "已解锁"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkout + " mode " + std::to_string(c.mode));
        prompts.clear();
        // The call returns true in every case, the missing checkout included.
        EXPECT_TRUE(common::lock_sales_documents(db, c.checkout, c.mode, c.show));
        EXPECT_EQ(statuses(), c.after);
        const auto shown = prompts.messages();
        if (c.message.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.message);
            EXPECT_EQ(shown[0].icon, platform::ui::MessageIcon::Information);
        }
    }
    EXPECT_TRUE(error_dialogs.empty());
}

TEST_F(LockedStatusTest, AFormWithoutDefinitionFailsTheStatusUpdate) {
    // Without its form definition, the form's status cannot be written: the call fails with one
    // error dialog and the order stays 已锁定.
    run("delete from setup_biaodan where [表单名称]='销售订货'");
    EXPECT_FALSE(common::set_document_status(db, "销售订货", sale_posted.order_number, "已解锁"));
    EXPECT_EQ(error_dialogs.size(), 1u);
    EXPECT_EQ(document("销售订货", "销售订货单编号", sale_posted.order_number).at("状态"), "已锁定");
}

} // namespace
} // namespace posting_test
