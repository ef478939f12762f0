// Members at the till on real databases: the attach checks, the member
// panel, the member's rate on the lines, the cash-back hint and detaching.
#include "till/checkout/members.h"

#include "tests/till/checkout/members/members_fixture.h"
#include "till/checkout/line_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace till_members_test {
namespace {

using platform::ui::MessageIcon;
using platform::ui::PromptKind;

// Drink and snack have rate 1; sale_item's 0.8 beats every member rate used below.
const Goods drink{"SP001", "矿泉水", "饮料", "1"};
const Goods snack{"SP002", "薯片", "零食", "1"};
const Goods sale_item{"SP003", "果汁", "饮料", "0.8"};  // its own rate is better than any member's

class MembersTest : public MembersFixture {
protected:
    SaleScreen screen;

    void SetUp() override {
        MembersFixture::SetUp();
        add_goods(drink);
        add_goods(snack);
        add_goods(sale_item);
    }

    // The member box typed and Enter; the input picker answers `reply`.
    void enter(const std::string& typed, const std::string& reply) {
        // The queued answer serves the lookup picker enter_member opens on the typed text.
        screen.会员名称 = typed;
        prompts.answer_pick(reply);
        till::enter_member(screen, db);
    }

    // The state every refusal or detach leaves: no member, panel hidden, number and name empty,
    // cash back reset and the focus on 商品编码.
    void expect_detached() {
        EXPECT_EQ(screen.member_selected, 0);
        EXPECT_FALSE(screen.member_panel_visible);
        EXPECT_EQ(screen.会员编号, "");
        EXPECT_EQ(screen.会员名称, "");
        EXPECT_EQ(screen.销售会员返现, "返现金额:0.00");
        EXPECT_EQ(screen.focus, "商品编码");
    }

    std::vector<std::string> warnings() const {
        std::vector<std::string> texts;
        // Every box must carry the warning icon; texts come back in order so a test compares the
        // whole list.
        for (const auto& shown : prompts.messages()) {
            EXPECT_EQ(shown.icon, MessageIcon::Warning);
            texts.push_back(shown.text);
        }
        return texts;
    }
};

// ---- attaching ---------------------------------------------------------------

TEST_F(MembersTest, AttachChecksStatusExpiryAndPassword) {
    const char* locked = "该会员帐号已经锁定，不能使用！";
    const char* expired = "该会员帐号已经过期，不能使用！";
    const char* wrong = "会员帐号密码输入错误，请核对后重新输入！";
    struct Case {
        const char* name;
        Member member;
        std::optional<std::string> password_typed;  // nullopt: no prompt expected
        bool cancel_password;
        const char* warning;                         // "" when attached
        bool locked_in_database;
    };
    // Builds member number, named 会员 plus the number, with one change applied.
    auto member = [](std::string number, auto change) {
        Member m;
        m.number = std::move(number);
        m.name = "会员" + m.number;
        change(m);
        return m;
    };
    // A status other than 正常 is refused as locked; an expired time limit, or one with no date, is
    // refused and locks the member in the database; a wrong or cancelled password is refused
    // without locking.
    const std::vector<Case> cases = {
        {"status locked", member("M01", [](Member& m) { m.status = "锁定"; }), std::nullopt, false, locked, false},
        {"other status", member("M02", [](Member& m) { m.status = "挂失"; }), std::nullopt, false, locked, false},
        {"expired yesterday",
         member("M03",
                [](Member& m) {
                    m.limited = "Y";
                    m.end_date = day(-1);
                }),
         std::nullopt, false, expired, true},
        {"expires today",
         member("M04",
                [](Member& m) {
                    m.limited = "Y";
                    m.end_date = day(0);
                }),
         std::nullopt, false, "", false},
        {"no time limit, old date",
         member("M05",
                [](Member& m) {
                    m.limited = "N";
                    m.end_date = day(-400);
                }),
         std::nullopt, false, "", false},
        {"time limit without a date", member("M06", [](Member& m) { m.limited = "Y"; }), std::nullopt, false, expired,
         true},
        {"wrong password", member("M07", [](Member& m) { m.password = "8866"; }), std::string("8867"), false, wrong,
         false},
        {"password cancelled", member("M08", [](Member& m) { m.password = "8866"; }), std::string(), true, wrong,
         false},
        {"right password", member("M09", [](Member& m) { m.password = "8866"; }), std::string("8866"), false, "",
         false},
    };
    for (const Case& c : cases) add_member(c.member);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        // A fresh screen per case, so a member attached in one case cannot carry into the next.
        screen = SaleScreen();
        screen.会员名称 = c.member.number;
        prompts.answer_pick("1|" + c.member.number + "|" + c.member.name + "|");
        if (c.cancel_password) prompts.cancel_input();
        else if (c.password_typed) prompts.answer_text(*c.password_typed);
        till::enter_member(screen, db);

        EXPECT_EQ(prompts.pending(), 0u);
        const auto& shown = prompts.shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].kind, PromptKind::Pick);
        EXPECT_EQ(shown[0].caption, "智能对象输入");
        // The lookup passes the connection handle, the object kind and the typed text: three
        // arguments, where choose_member passes four.
        ASSERT_EQ(shown[0].arguments.size(), 3u);
        EXPECT_EQ(shown[0].arguments[0], platform::db::publish_connection(db));
        EXPECT_EQ(shown[0].arguments[1], "会员");
        EXPECT_EQ(shown[0].arguments[2], c.member.number);
        if (c.password_typed) {
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown[1].kind, PromptKind::InputText);
            EXPECT_EQ(shown[1].text, "请输入当前会员帐号密码：");
            EXPECT_EQ(shown[1].caption, "会员帐号密码");
            EXPECT_TRUE(shown[1].password);
        }

        if (std::string(c.warning).empty()) {
            EXPECT_TRUE(prompts.messages().empty());
            EXPECT_EQ(screen.member_selected, 1);
            EXPECT_TRUE(screen.member_panel_visible);
            EXPECT_EQ(screen.会员编号, c.member.number);
            EXPECT_EQ(screen.会员名称, c.member.name);
        } else {
            EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
            expect_detached();
        }
        // Locking writes 锁定 and stamps 修改日期 with today; other refusals leave the stored status.
        EXPECT_EQ(member_field(c.member.number, "会员状态"), c.locked_in_database ? "锁定" : c.member.status);
        if (c.locked_in_database) {
            EXPECT_EQ(member_field(c.member.number, "修改日期").substr(0, 10), day(0));
        }
    }
}

TEST_F(MembersTest, UnknownNumberIsRefusedAsLocked) {
    enter("9999", "1|9999|无此会员|");
    EXPECT_EQ(warnings(), std::vector<std::string>{"该会员帐号已经锁定，不能使用！"});
    expect_detached();
}

TEST_F(MembersTest, PickerClosedWithoutChoiceDetachesQuietly) {
    add_member({"M10", "张三"});
    prompts.answer_pick("1|M10|张三|");
    till::choose_member(screen, db);
    ASSERT_EQ(screen.member_selected, 1);

    prompts.clear();
    prompts.answer_pick("");
    // An empty answer means the picker closed without a choice; the attached member is dropped
    // with no warning.
    till::choose_member(screen, db);
    const auto& shown = prompts.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "选择对象");
    EXPECT_EQ(shown[0].arguments, (std::vector<std::string>{platform::db::publish_connection(db), "会员", "", ""}));
    expect_detached();
    EXPECT_EQ(screen.前台会员标签1, "会员编号：");
}

TEST_F(MembersTest, EnterOnEmptyBoxOnlyResetsTheLabels) {
    add_member({"M11", "李四"});
    enter("M11", "1|M11|李四|");
    ASSERT_EQ(screen.member_selected, 1);
    // A text other than the default, so its reset can be seen.
    screen.销售会员返现 = "返现：[]5.00";
    prompts.clear();

    screen.会员名称.clear();
    // An empty box asks nothing: it resets the labels, number and cash-back hint but leaves the
    // member selected and the panel shown.
    till::enter_member(screen, db);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(screen.前台会员标签1, "会员编号：");
    EXPECT_EQ(screen.前台会员标签6, "帐户余额：");
    EXPECT_EQ(screen.会员编号, "");
    EXPECT_EQ(screen.销售会员返现, "返现金额:0.00");
    EXPECT_EQ(screen.member_selected, 1);
    EXPECT_TRUE(screen.member_panel_visible);
}

TEST_F(MembersTest, PanelShowsTheMemberAndTheBetterRate) {
    Member m{"M12", "王五"};
    m.regular = "0.95";
    m.promotion = "0.9";
    add_member(m);
    enter("王", "1|M12|王五|");
    EXPECT_EQ(screen.前台会员标签1, "会员编号：M12");
    EXPECT_EQ(screen.前台会员标签2, "会员名称：王五");
    EXPECT_EQ(screen.前台会员标签3, "会员级别：银卡会员");
    EXPECT_EQ(screen.前台会员标签4, "会员积分：120");
    // The panel shows the lower of 0.95 and 0.9 as stored text; the balance 88.5 is written with
    // two decimals.
    EXPECT_EQ(screen.前台会员标签5, "会员折扣：0.9");
    EXPECT_EQ(screen.前台会员标签6, "帐户余额：88.50");
    // An empty grid: no line touched, the discount label not rewritten.
    EXPECT_EQ(screen.销售折扣金额, "优惠折扣：0.00");

    struct RateCase {
        const char* regular;
        const char* promotion;
        double rate;
    };
    // The lower rate wins; an empty field drops out, and both empty give 1.0.
    for (const RateCase& r : {RateCase{"0.95", "0.9", 0.9}, RateCase{"0.9", "0.9", 0.9}, RateCase{"0.85", "0.9", 0.85},
                              RateCase{"", "", 1.0}, RateCase{"0.9", "", 0.9}}) {
        till::MemberRecord record;
        record.常扣 = r.regular;
        record.促扣 = r.promotion;
        EXPECT_DOUBLE_EQ(till::member_rate(record), r.rate) << r.regular << " / " << r.promotion;
    }
}

TEST_F(MembersTest, MemberNumberHoldingAQuoteStaysAValue) {
    const std::string sly = "X' or '1'='1";
    Member m{sly, "奥布莱恩"};
    m.limited = "Y";
    m.end_date = day(-3);
    add_member(m);
    add_member({"M13", "赵六"});

    enter(sly, "1|" + sly + "|奥布莱恩|");
    EXPECT_EQ(warnings(), std::vector<std::string>{"该会员帐号已经过期，不能使用！"});
    // Only the expired member is locked: 赵六 stays 正常 and the table still holds 2 rows.
    EXPECT_EQ(member_field(sly, "会员状态"), "锁定");
    // Only that member was locked.
    EXPECT_EQ(member_field("M13", "会员状态"), "正常");
    EXPECT_EQ(common::db_count(db, "会员"), "2");
}

// ---- the member's rate on the lines ----------------------------------------------

TEST_F(MembersTest, AttachRatesTheLinesWithTheBetterDiscount) {
    struct Case {
        const char* name;
        std::string category;
        std::vector<std::string> discounts;  // drink, snack, sale item, hand-discounted drink
        const char* discount_label;
        const char* total;
    };
    // At rate 0.9 drink goes to −1.00 and snack to −2.00, while sale_item's −2.00 and the hand-set
    // −3.00 beat −1.00 and stay; a category limits the rate to goods of that 分类码. All goods: 1 + 2
    // + 2 + 3 = 8.00 off 50.00 gives 42.00.
    const std::vector<Case> cases = {
        {"all goods", "", {"-1.00", "-2.00", "-2.00", "-3.00"}, "优惠折扣：8.00", "42.00"},
        {"drinks only", "饮料", {"-1.00", "0.00", "-2.00", "-3.00"}, "优惠折扣：6.00", "44.00"},
        {"another category", "日用", {"0.00", "0.00", "-2.00", "-3.00"}, "优惠折扣：5.00", "45.00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen = SaleScreen();
        add_line(screen, drink, "1", "10.00", "0.00");
        add_line(screen, snack, "1", "20.00", "0.00");
        add_line(screen, sale_item, "1", "10.00", "-2.00");
        add_line(screen, drink, "1", "10.00", "-3.00");  // discounted by hand
        // A marker showing attaching does not recompute the quantity total.
        screen.合计数量 = "untouched";
        screen.销售商品列表框1.set_current_row(0);

        Member m{"R" + std::to_string(++n), "会员"};
        m.category = c.category;
        add_member(m);
        enter(m.number, "1|" + m.number + "|会员|");
        ASSERT_EQ(screen.member_selected, 1);

        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(cell(screen, row, "折扣"), c.discounts[static_cast<std::size_t>(row)]) << "row " << row;
            EXPECT_EQ(cell(screen, row, "金额"), till::line_amount_text(screen.销售商品列表框1, row));
        }
        EXPECT_EQ(screen.销售折扣金额, c.discount_label);
        EXPECT_EQ(screen.合计金额, c.total);
        EXPECT_EQ(screen.合计数量, "untouched");
        // After the lines are rated the selection ends on the last row.
        EXPECT_EQ(screen.销售商品列表框1.current_row(), 3);
    }
}

TEST_F(MembersTest, CashBackHintFromTheCreditLine) {
    Member m{"M20", "钱七"};
    // Rates of 1 leave the price alone, so the hint depends only on the line amount against the
    // credit line.
    m.regular = "1";
    m.promotion = "1";
    m.cashback = "5";
    m.credit = "100";
    m.category = "饮料";
    add_member(m);

    // 99.99 stays below the credit of 100 and gives no hint; 100 reaches it and gives the cash
    // back of 5 for 饮料.
    for (const auto& [price, hint] : {std::pair<std::string, std::string>{"99.99", "返现金额:0.00"},
                                      std::pair<std::string, std::string>{"100", "返现：[饮料]5.00"}}) {
        SCOPED_TRACE(price);
        screen = SaleScreen();
        add_line(screen, drink, "1", price, "0.00");
        enter("M20", "1|M20|钱七|");
        EXPECT_EQ(screen.销售会员返现, hint);
    }
}

// ---- detaching ---------------------------------------------------------------------

TEST_F(MembersTest, DetachKeepsTheRatesTheLinesCarry) {
    Member m{"M30", "孙八"};
    m.regular = "0.9";
    m.promotion = "0.9";
    add_member(m);

    add_line(screen, drink, "2", "10.00", "0.00");
    add_line(screen, snack, "1", "20.00", "0.00");
    enter("M30", "1|M30|孙八|");
    ASSERT_EQ(cell(screen, 0, "折扣"), "-1.00");
    ASSERT_EQ(cell(screen, 1, "折扣"), "-2.00");

    reset_member_labels(screen);
    // Detaching drops the member but keeps each line's discount and amount: (10.00 − 1.00) × 2 =
    // 18.00.
    till::clear_member(screen, db);
    expect_detached();
    EXPECT_EQ(cell(screen, 0, "折扣"), "-1.00");
    EXPECT_EQ(cell(screen, 0, "金额"), "18.00");
    EXPECT_EQ(cell(screen, 1, "折扣"), "-2.00");
}

TEST_F(MembersTest, ReplacingMemberKeepsTheBetterDiscountAndARefusalRepricesNothing) {
    Member gold{"M40", "金卡"};
    gold.regular = "0.8";
    gold.promotion = "0.8";
    Member silver{"M41", "银卡"};
    silver.regular = "0.95";
    silver.promotion = "0.95";
    Member platinum{"M43", "白金卡"};
    platinum.regular = "0.7";
    platinum.promotion = "0.7";
    Member locked{"M42", "锁卡"};
    locked.status = "锁定";
    add_member(gold);
    add_member(silver);
    add_member(platinum);
    add_member(locked);
    add_line(screen, drink, "1", "10.00", "0.00");

    // Gold 0.8 gives −2.00; silver's 0.95 would give only −0.50, so the line keeps −2.00 while
    // silver becomes the member; platinum 0.7 gives −3.00 and a total of 7.00.
    enter("M40", "1|M40|金卡|");
    ASSERT_EQ(cell(screen, 0, "折扣"), "-2.00");
    enter("M41", "1|M41|银卡|");
    EXPECT_EQ(screen.会员编号, "M41");
    EXPECT_EQ(cell(screen, 0, "折扣"), "-2.00");  // the better of the two stays
    enter("M43", "1|M43|白金卡|");
    EXPECT_EQ(cell(screen, 0, "折扣"), "-3.00");
    EXPECT_EQ(screen.合计金额, "7.00");

    // A refused member detaches the current one without repricing any line.
    enter("M42", "1|M42|锁卡|");
    expect_detached();
    EXPECT_EQ(cell(screen, 0, "折扣"), "-3.00");
    EXPECT_EQ(screen.合计金额, "7.00");
}

TEST_F(MembersTest, ExpiryIsCountedInWholeDays) {
    till::MemberRecord member;
    member.使用期限 = "Y";
    member.截止日期 = "2024-03-07";
    // One second before and one second after the end of the last day.
    const common::DateTime late_on_last_day{2024, 3, 7, 23, 59, 59};
    const common::DateTime next_morning{2024, 3, 8, 0, 0, 1};
    EXPECT_FALSE(till::member_expired(member, late_on_last_day));
    EXPECT_TRUE(till::member_expired(member, next_morning));
    // A time part on the date is ignored: expiry still falls at the end of that day.
    member.截止日期 = "2024-03-07 00:00:00";
    EXPECT_FALSE(till::member_expired(member, late_on_last_day));
    // Only an upper-case Y turns the limit on; with y the member stays unexpired past the date.
    member.使用期限 = "y";
    EXPECT_FALSE(till::member_expired(member, next_morning));
}

TEST_F(MembersTest, MemberBoxKeysGoToTheDispatcherExceptEnter) {
    std::vector<std::pair<int, int>> dispatched;
    // Records each key handed on and answers false.
    auto dispatch = [&](int key, int modifier) {
        dispatched.emplace_back(key, modifier);
        return false;
    };
    // A key other than Enter goes to the dispatcher, and the dispatcher's false comes back as the
    // result.
    EXPECT_FALSE(till::on_member_box_key(screen, db, 0x74, 1, dispatch));
    screen.会员名称.clear();
    // Enter is handled here, never passed to the dispatcher, and the call returns true.
    EXPECT_TRUE(till::on_member_box_key(screen, db, 13, 0, dispatch));
    EXPECT_EQ(dispatched, (std::vector<std::pair<int, int>>{{0x74, 1}}));
}

} // namespace
} // namespace till_members_test
