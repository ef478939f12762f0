/*
 * Saves a sales quotation as a draft or confirms it, through run_posting. save_quotation first
 * checks quotation_refusal. When confirming, it then gets a plan from plan_quotation, which
 * records the stored status and asks whether to update the customer's prices. It fills one Posting
 * with callbacks that run_posting drives: a numbers step that reserves a number only for a new
 * quotation, locks that check and lock the stored header and, when prices update, the customer's
 * row, a recheck against the stored status, and writes. The input is updated from the results only
 * after run_posting succeeds.
 */
#include "saleslib/documents/quotation_posting.h"

#include "common/column_limits.h"
#include "common/data_access.h"
#include "common/data_files.h"
#include "common/documents/grid_rows.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "common/messages.h"
#include "platform/db/database.h"
#include "platform/text/text.h"
#include "platform/ui/core/list_model.h"
#include "saleslib/core/forms.h"
#include "saleslib/documents/posting_steps.h"

namespace saleslib {

using common::lock_rows;
using common::post_mode;
using common::Posting;
using common::PostingMode;
using common::reserve_numbers_apart;
using common::ReservedNumbers;
using common::run_posting;

namespace {

using common::sql_eq;
using platform::text::to_number;
using posting_steps::refuse;

const char* const form = "销售报价";
const char* const key_column = "销售报价单编号";

// Both the confirmed status and locked_status count as processed, so either one refuses a further
// save.
bool is_confirmed(const std::string& status) { return status == "已确认" || status == locked_status; }

std::string stored_quotation_status(Database& db, const QuotationInput& input) {
    // A quotation not yet stored, or one with no number, has no stored status; the empty result
    // makes is_confirmed false and becomes the plan's seen_status for a new quotation.
    if (!input.document_saved || input.销售报价单编号.empty()) return {};
    return common::db_read_field_eq(db, common::header_table_of_form(db, form), "状态", key_column,
                                    input.销售报价单编号);
}

// A price as cost_sale stores it: the cell as a number, an empty one 0.
std::string price_text(const ListModel& lines, int row, const char* column) {
    return platform::text::stored_number(to_number(lines.cell(row, column)), common::price_decimals);
}

// One line's prices become the customer's latest: the row of its key
// updated (every row of it), or a new one.
bool save_latest_price(Database& db, const QuotationInput& input, const ListModel& lines, int row) {
    const std::string table = "cost_sale";
    const auto cell = [&](const char* column) { return lines.cell(row, column); };
    // The cost_sale key is customer, goods, package spec, barcode and batch, so one customer can
    // hold several rows for one item that differ in any of these.
    const std::string key = sql_eq(db, "客户编号", input.客户编号) + " and " +
                            sql_eq(db, "商品编号", cell("商品编号")) + " and " +
                            sql_eq(db, "包装规格", cell("包装规格")) + " and " + sql_eq(db, "条形码", cell("条形码")) +
                            " and " + sql_eq(db, "产品批号", cell("产品批号"));
    std::vector<std::pair<std::string, std::string>> values = {
        {"客户名称", input.客户名称},
        {"更新日期", common::sql_date_text(input.报价日期)},
        {"业务员", input.业务员},
        {"商品名称", cell("商品名称")},
        {"单价", price_text(lines, row, "单价")},
        {"单价/kg", price_text(lines, row, "单价/kg")},
        {"单位", cell("单位")},
        {"备注", cell("备注")},
        {"规格编号", cell("规格编号")},
        {"生产日期", common::writing::stored_date(cell("生产日期"))},
        {"有效期至", common::writing::stored_date(cell("有效期至"))}};
    // Every existing row of the key is updated in place, and no duplicate is inserted.
    if (common::db_exists(db, table, key))
        return common::db_update(db, table, common::sql_assign(db, table, values), key);
    // The key columns are added only for an insert: an updated row already holds these values
    // because it matched the key.
    values.insert(values.end(), {{"客户编号", input.客户编号},
                                 {"商品编号", cell("商品编号")},
                                 {"包装规格", cell("包装规格")},
                                 {"条形码", cell("条形码")},
                                 {"产品批号", cell("产品批号")}});
    return common::db_insert(db, table, common::sql_values(db, table, values));
}

} // namespace

const std::vector<common::HeaderColumn<QuotationHeader>>& quotation_header_columns() {
    using H = QuotationHeader;
    using common::text_column;
    static const std::vector<common::HeaderColumn<H>> columns = {
        text_column("客户编号框", "客户编号", "客户编号", &H::客户编号),
        text_column("客户名称框", "客户名称", "客户名称", &H::客户名称),
        text_column("联系人框", "联系人", "联系人", &H::联系人),
        text_column("电话框", "电话", "电话", &H::电话),
        text_column("传真", "传真", "传真", &H::传真),
        text_column("业务员框", "业务员", "业务员", &H::业务员),
        common::date_column("报价日期框", "报价日期", "报价日期", &H::报价日期),
        // The user's group, which the window works out itself.
        text_column("销售组", "组码", "销售组", &H::组码, false),
    };
    return columns;
}

std::optional<std::string> quotation_refusal(Database& db, const QuotationInput& input, const ListModel& lines) {
    // The stored status is checked before completeness, so a confirmed quotation reports that it
    // was processed even when its screen is incomplete.
    if (is_confirmed(stored_quotation_status(db, input))) return std::string(quotation_posted_message);
    if (lines.row_count() == 0 || input.销售报价单编号.empty() || input.客户编号.empty())
        return std::string("数据不完整，请重新核对！");
    // The prices also become the customer's latest prices in cost_sale.
    static const std::vector<LineFigure> prices{{"单价", NumberRule::at_least_zero},
                                                {"单价/kg", NumberRule::at_least_zero}};
    // The prices are checked against the quotation's line table and then against cost_sale. The
    // cost_sale check runs on draft saves too, because this function is not given the mode.
    if (std::optional<std::string> problem =
            line_figures_problem(db, lines, common::line_table_of_form(db, form), prices))
        return problem;
    if (std::optional<std::string> problem = line_figures_problem(db, lines, "cost_sale", prices)) return problem;
    // The header texts are measured against the header table's column lengths, in the order
    // quotation_header_columns lists them.
    return text_length_problem(db, common::header_table_of_form(db, form),
                               common::header_texts(quotation_header_columns(), input));
}

QuotationPlan plan_quotation(Database& db, const QuotationInput& input, PostingMode mode) {
    QuotationPlan plan;
    plan.asked = true;
    // The status at asking time is kept, so that recheck can refuse a confirmation whose stored
    // status changed between the question and the write.
    plan.seen_status = stored_quotation_status(db, input);
    if (mode != post_mode) return plan;
    // When process_questions_closed is true the question is skipped and the prices are updated.
    // Cancel only skips the price update; the confirmation itself still goes ahead.
    plan.update_prices = process_questions_closed(db) || common::confirm_ok_cancel(&db, "是否更新该客户最新报价资料？");
    return plan;
}

PostingResult save_quotation(Database& db, QuotationInput& input, const ListModel& lines, PostingMode mode,
                             common::PlanStep<QuotationPlan> planned) {
    // Refusals are checked before any question is asked or anything is locked, so a refused save
    // writes nothing.
    if (const std::optional<std::string> refusal = quotation_refusal(db, input, lines)) {
        common::show_message(*refusal);
        return posting_refused;
    }
    const bool posting = mode == post_mode;
    const bool was_saved = input.document_saved;
    Posting quotation;
    quotation.what = form;
    if (posting)
        planned.ask_in(quotation, [&]() -> std::optional<QuotationPlan> {
            // A stored quotation that another clerk changed since the window read it yields no
            // plan, and the price question is never asked for it.
            if (was_saved && !posting_steps::seen_before_asking(db, form, input.销售报价单编号, input.seen_stamp))
                return std::nullopt;
            return plan_quotation(db, input, mode);
        });
    const QuotationPlan& plan = *planned;
    // This stays false until the numbers step copies the plan's answer, so that the locks and the
    // writes both act on that one value.
    bool update_prices = false;

    const std::string status = posting ? "已确认" : "未确认";
    const std::string header_table = common::header_table_of_form(db, form);
    const std::string line_table = common::line_table_of_form(db, form);
    const std::string customer_table = common::object_table_name(db, "客户");
    ReservedNumbers reserved;
    std::string number = input.销售报价单编号;
    std::string stored;
    common::KeptNumbers no_screen;
    quotation.numbers = common::NumbersStep(
        input.kept != nullptr ? *input.kept : no_screen, {}, reserved,
        [&](bool kept) {
            // A confirmation whose plan was never asked stops at the numbers step and writes
            // nothing.
            if (posting && !plan.asked) return false;
            update_prices = posting && plan.update_prices;
            std::vector<std::string> forms;
            std::vector<std::pair<std::string, std::string>> groups;
            // Only a new quotation needs a number and a group serial. For a saved one the form
            // list stays empty and it keeps its own number.
            if (!was_saved) {
                forms.emplace_back(form);
                groups.emplace_back(form, input.组码);
            }
            reserved = common::reserve_numbers_again(db, kept, reserved, forms, groups);
            if (!reserved.ok) return false;
            // The reserved number for this form replaces the one shown, if there is one; otherwise
            // the shown number stays.
            number = common::reserved_or(reserved, form, number);
            return true;
        },
        [&] { return common::stored_reserved(db, reserved, form); });
    // When an earlier attempt's reserved number turns out to be stored already, the posting takes
    // that number as its own.
    quotation.stored_earlier = [&] { number = common::reserved_or(reserved, form, number); };
    quotation.draft = !posting;
    bool only_draft = false; // this posting found an earlier save's draft stored: saved, not confirmed
    quotation.draft_stored_earlier = [&] { only_draft = true; };
    quotation.locks = [&] {
        if (was_saved) {
            // A saved quotation must still match the stamp the window saw before its header is
            // locked. The lock call fills `stored` with the stored status that recheck examines.
            if (!posting_steps::still_as_seen(db, form, number, input.seen_stamp)) return false;
            if (!common::lock_own_header(db, common::LockRank::subject, form, key_column, number, stored)) return false;
        }
        // The customer's latest prices are read and written by one clerk at
        // a time.
        return !update_prices || lock_rows(db, common::LockRank::balance_owner, customer_table, {"客户编号"},
                                           sql_eq(db, "客户编号", input.客户编号))
                                     .ok;
    };
    quotation.recheck = [&] {
        // A new quotation has no stored row to compare against, so nothing is rechecked.
        if (!was_saved) return true;
        if (is_confirmed(stored)) return refuse(quotation_posted_message);
        // Only a confirmation compares against the status seen at asking time. For example, if it
        // was seen as 未确认 and is now stored as something else, the confirmation is refused; a
        // draft save skips this comparison.
        if (posting && stored != plan.seen_status) return refuse(document_changed_message);
        return true;
    };
    quotation.writes = [&] {
        std::vector<std::pair<std::string, std::string>> columns =
            common::stored_header_values(quotation_header_columns(), input);
        // The status goes first and the operator last. For an insert, the key goes in front of the
        // status and the group serial goes at the end.
        columns.insert(columns.begin(), {"状态", status});
        columns.emplace_back("操作员", common::read_current_user());
        if (was_saved) {
            // An update keeps the group serial the quotation was stored with.
            if (!common::writing::update_document_header(
                    db, header_table, common::sql_assign(db, header_table, columns), sql_eq(db, key_column, number)))
                return false;
        } else {
            columns.insert(columns.begin(), {key_column, number});
            // The group serial for a new quotation was reserved together with its number in the
            // numbers step.
            columns.emplace_back("分组流水号", reserved.group_serials.at(form));
            if (!common::db_insert(db, header_table, common::sql_values(db, header_table, columns))) return false;
        }
        if (!common::save_grid_rows(db, lines, key_column, number, line_table, std::nullopt, was_saved)) return false;
        // A draft save ends after the header and lines: it writes no prices and no log.
        if (!posting) return true;
        // Rows are written in grid order. If two lines share one key, the second line's update
        // overwrites the first, so the later line's prices are the ones kept.
        if (update_prices)
            for (int row = 0; row < lines.row_count(); ++row)
                if (!save_latest_price(db, input, lines, row)) return false;
        // The quotation's log entry names the customer first and the action second.
        return common::writing::log_operation(db, input.客户编号, was_saved ? "修改销售报价" : "销售报价",
                                              "销售报价单编号：" + number);
    };
    const bool ok = run_posting(db, quotation);
    if (!ok) return posting_refused;

    input.销售报价单编号 = number;
    // If this confirmation found that an earlier attempt's draft was already stored, it reports
    // 未确认 and posting_saved, and it claims no price update.
    input.状态 = only_draft ? "未确认" : status;
    input.document_saved = true;
    input.prices_updated = update_prices && !only_draft;
    if (!posting || only_draft) {
        common::show_message("销售报价记录已保存！");
        return posting_saved;
    }
    common::show_message("已确认的报价记录已保存！");
    if (update_prices) common::show_message("客户最新报价已更新完毕！");
    return posting_posted;
}

} // namespace saleslib
