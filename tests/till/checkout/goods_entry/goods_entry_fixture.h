// The shared installed till (tests/support/installed_till_fixture.h) for goods entry:
// the pickers and questions through its scripted prompter, the number-retry
// popup as a recorder beside its SQL-error recorder, and a till screen on
// the main warehouse. A test that leaves an error dialog, a retry popup or
// an unused answer fails.
#pragma once

#include "common/number_retry.h"
#include "db/demo_shop.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "tests/support/installed_till_fixture.h"
#include "till/checkout/goods_entry.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace goods_entry_test {

using Row = std::map<std::string, std::string>;
using Values = std::vector<std::pair<std::string, std::string>>;

inline const char* const login = db::cashier_login;
inline const char* const warehouse = db::main_warehouse;

class GoodsEntryFixture : public testsupport::InstalledTillFixture {
protected:
    void SetUp() override {
        InstalledTillFixture::SetUp();
        if (HasFatalFailure()) return;
        common::set_number_wait_window([this](platform::db::Database&, const std::string&) {
            ++retry_popups_;
            return std::string();
        });
        settings("possale", "neinavsale", "0");
        screen_.分仓 = warehouse;
        // The devices of this test's own folder (none): a customer display
        // an earlier test of the process switched on must not be written to.
        till::load_device_settings();
    }

    void TearDown() override {
        EXPECT_TRUE(dialogs_.empty()) << dialogs_.front();
        EXPECT_EQ(retry_popups_, 0);
        EXPECT_EQ(prompter_.pending(), 0u) << "answers left unused";
        till::set_goods_pick_list({});
        InstalledTillFixture::TearDown();
    }

    // The suite's names for the shared fixture's parts.
    platform::db::Database& db() { return test_db.db(); }
    testsupport::TestDatabase& tdb_ = test_db;
    std::string& home_ = home;
    std::vector<std::string>& dialogs_ = error_dialog_texts;  // "message | statement"
    platform::ui::ScriptedPrompter& prompter_ = prompts;

    void exec(const std::string& statement) {
        ASSERT_TRUE(db().execute(statement)) << statement << "\n" << db().last_error();
    }

    // A row of (column, value) pairs; an empty value of a non-text column is NULL.
    long long insert(const std::string& table, const Values& values) {
        const std::string statement =
            "insert into " + common::sql_table(table) + " " + common::sql_values(db(), table, values);
        EXPECT_TRUE(db().execute(statement)) << statement << "\n" << db().last_error();
        return db().last_insert_id();
    }

    std::vector<Row> rows(const std::string& statement) { return testsupport::rows_of(db(), statement); }

    double number(const std::string& statement) {
        platform::db::RecordSet records = db().query(statement);
        records.first();
        return records.number(1);
    }

    // [possale] neinavsale and the rest of sysset.ini; the till reads
    // neinavsale with its receipt settings.
    void settings(const std::string& section, const std::string& key, const std::string& value) {
        ASSERT_TRUE(platform::files::ini_write(platform::files::program_path("sysset.ini"), section, key, value));
        till::load_receipt_settings(db());
    }

    // A goods row; the values not given stay NULL.
    struct Goods {
        std::string number{}, name{}, barcode{};
        std::string price{};          // [单价]
        std::string rate = "1";       // [折扣]
        std::string minimum = "0";    // [最低库限]
        std::string category = "01";  // [分类码]
        std::string pack = "瓶";      // [包装规格]
        std::string pack_number = "GG001";
        std::string small_price{};    // [折合单位单价]
        std::string small_units{};    // [小单位数量]
        std::string unit = "瓶";
    };
    void goods(const Goods& g) {
        insert("商品", {{"商品编号", g.number},
                        {"商品名称", g.name},
                        {"条形码", g.barcode},
                        {"单位", g.unit},
                        {"小单位数量", g.small_units},
                        {"包装规格", g.pack},
                        {"规格编号", g.pack_number},
                        {"分类码", g.category},
                        {"单价", g.price},
                        {"折合单位单价", g.small_price},
                        {"折扣", g.rate},
                        {"最低库限", g.minimum}});
    }

    // A stock row of the main warehouse unless another is given; its [ID].
    struct Stock {
        std::string number{}, barcode{};
        std::string quantity = "10";
        std::string batch{};
        std::string spec = "瓶";
        std::string spec_number = "GG001";
        std::string unit = "瓶";
        std::string produced{}, expiry{};
        std::string price{}, weight{}, weight_price{};
        std::string warehouse = goods_entry_test::warehouse;
    };
    long long stock(const Stock& s) {
        return insert("shop_num_hp", {{"商品编号", s.number},
                                      {"分仓", s.warehouse},
                                      {"规格", s.spec},
                                      {"条形码", s.barcode},
                                      {"产品批号", s.batch},
                                      {"规格编号", s.spec_number},
                                      {"单位", s.unit},
                                      {"数量", s.quantity},
                                      {"生产日期", s.produced},
                                      {"有效期至", s.expiry},
                                      {"单价", s.price},
                                      {"每单位重量", s.weight},
                                      {"单位重量单价", s.weight_price}});
    }

    // Enter in 商品编码 with the quantity box holding `quantity`.
    void scan(const std::string& typed, const std::string& quantity = "1") {
        screen_.商品编码 = typed;
        screen_.商品数量 = quantity;
        till::enter_goods(screen_, db());
    }

    // The smart input and the stock-line picker answering nothing: the
    // typed code is used and only rows without a batch match.
    void nothing_picked_twice() { prompter_.answer_pick("").answer_pick(""); }

    // The next reminder may take the number lock at once (the lock keeps a
    // second request within four seconds waiting).
    void release_reminder_lock() {
        exec("update setup_biaodan set [获取时间]='' where [表单名称]=" + db().literal("提醒"));
    }

    std::vector<Row> reminders() { return rows("select * from list_tx order by [ID]"); }
    std::vector<Row> reminder_receivers() { return rows("select * from list_tx_js order by [ID]"); }

    const platform::ui::ListModel& grid() const { return screen_.销售商品列表框1; }

    std::vector<platform::ui::Shown> picks() const {
        std::vector<platform::ui::Shown> out;
        for (const auto& shown : prompter_.shown())
            if (shown.kind == platform::ui::PromptKind::Pick) out.push_back(shown);
        return out;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& shown : prompter_.shown())
            if (shown.kind == platform::ui::PromptKind::Message) out.push_back(shown.text);
        return out;
    }
    std::vector<std::string> questions() const {
        std::vector<std::string> out;
        for (const auto& shown : prompter_.shown())
            if (shown.kind == platform::ui::PromptKind::OkCancel) out.push_back(shown.text);
        return out;
    }

    int retry_popups_ = 0;
    till::SaleScreen screen_;
};

inline double num(const std::string& text) { return platform::text::to_number(text); }

} // namespace goods_entry_test
