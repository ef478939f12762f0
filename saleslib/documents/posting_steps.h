// The steps every posting of the sales library is built from. In saleslib:
// the result codes (the modes are the document writers' common::PostingMode),
// the settings the postings read, the line checks, the stock-out warehouse
// chooser and the stock check a window also shows. In saleslib::posting_steps,
// for the postings only: the checks made before anything is asked, the
// stock-out's warehouse choice and its re-check. The runner, with the
// transaction a posting runs in, the numbers reserved apart and the row
// locks taken inside it, is common::run_posting (common/documents/posting.h,
// which a posting includes itself); it is no part of the library. A new
// posting is its own plan and writes put together from these, never a copy
// of them.
//
// Order of work in every posting:
//   stop_before_posting (mode and refusals, once) -> run_posting { the plan
//   step (seen_before_asking, then the questions; skipped for a plan handed
//   in) -> reserve_numbers_apart -> one transaction { lock rows in a stable
//   order, re-check the plan, refuse or write } }.
#pragma once

#include "common/documents/chain.h"
#include "common/documents/delivery.h"
#include "common/documents/header_columns.h"
#include "common/documents/posting.h"
#include "common/documents/writing.h"
#include "saleslib/core/forms.h"
#include "saleslib/core/typed_figures.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

using platform::db::Database;
using platform::ui::ListModel;

// ---- results -----------------------------------------------------------------------

// What a posting did.
enum class PostingResult {
    refused,             // nothing written
    saved,               // a save stored the document
    posted,              // a post stored it with what followed
    stockout_cancelled,  // the warehouse was not confirmed: nothing written
};
inline constexpr PostingResult posting_refused = PostingResult::refused;
inline constexpr PostingResult posting_saved = PostingResult::saved;
inline constexpr PostingResult posting_posted = PostingResult::posted;
inline constexpr PostingResult posting_stockout_cancelled = PostingResult::stockout_cancelled;

// ---- messages ----------------------------------------------------------------------

// Shown when what a posting asked about changed before it could write:
// another clerk posted the document, created its delivery or stock-out.
inline constexpr const char* document_changed_message = common::document_changed_message;

// A posting that moves stock refuses to go on without a warehouse: goods
// booked into no warehouse would be stock nobody can find.
inline constexpr const char* no_warehouse_message = "没有选择分仓！";

// ---- settings the postings read -------------------------------------------------------

// system_setup 关闭流程询问窗口 is "Y": the postings ask none of their
// questions and create the pending documents.
bool process_questions_closed(Database& db);
// system_setup 严格送货方式 is "Y": a stock-out needs the chosen warehouse
// to hold every line's quantity.
bool strict_delivery(Database& db);

// ---- checks every posting makes first --------------------------------------------

// A figure column of a grid, its rule, and the column of the line table it
// is stored in ("" the same name).
struct LineFigure {
    std::string column;
    NumberRule rule;
    std::string stored_as = {};
};

// The figures of the sales documents' lines: 数量 above zero; 单价, 单价/kg
// at least zero; 其他, 金额, 总重量 numbers.
const std::vector<LineFigure>& sales_line_figures();

// What is wrong with the lines, as the message the clerk sees: a line
// without goods (`goods_column`), a figure of `figures` present in the grid
// that breaks its rule or does not fit its column of `line_table`, a 备注
// longer than its column. nullopt when every line is sound.
std::optional<std::string> line_figures_problem(Database& db, const ListModel& lines, const std::string& line_table,
                                                const std::vector<LineFigure>& figures,
                                                const std::string& goods_column = "商品编号");
// line_figures_problem with sales_line_figures and the line table of `form`.
std::optional<std::string> line_input_problem(Database& db, const ListModel& lines, const std::string& form);

// A typed text, the column it is stored in and the caption of its box
// ("" the column's name).
using TypedText = common::HeaderText;

// A text longer than its column of `table`: common::beyond_column_limit's
// message for the first such text, or nullopt. Checked before the
// statement, so that the clerk learns which box is too long.
std::optional<std::string> text_length_problem(Database& db, const std::string& table,
                                               const std::vector<TypedText>& texts);

// ---- the stock-out warehouse (the choice the delivery-type postings ask for) -------

// What the warehouse choice is about: the source document and its lines.
struct StockOutWarehouseRequest {
    std::string source_form;    // "销售送货", "样品送货" or "调拨送货"
    std::string source_number;  // the number shown (a preview for a new document)
    std::string prior_status;   // the document's status before this posting
    const ListModel* lines = nullptr;  // the lines being posted
};

struct StockOutWarehouseChoice {
    bool confirmed = false;   // go on and create the stock-out
    std::string warehouse;    // written into the stock-out's [分仓] ("" when none)
};

// The chooser the window installs (the stock-out warehouse dialog); it is
// called before the posting's transaction opens. Tests pass their own.
using StockOutWarehouseChooser = std::function<StockOutWarehouseChoice(Database&, const StockOutWarehouseRequest&)>;
void set_stockout_warehouse_chooser(StockOutWarehouseChooser chooser);
// The installed chooser; without one, a chooser that never confirms.
const StockOutWarehouseChooser& stockout_warehouse_chooser();

// Stock of one goods in one warehouse with the given package spec (the sum
// of shop_num_hp.[数量] over its rows), as plain number text.
std::string warehouse_stock_text(Database& db, const std::string& warehouse, const std::string& item_number,
                                 const std::string& spec);

// A line the chosen warehouse cannot serve under strict delivery.
struct StockShortage {
    int row = -1;              // the first grid row of the goods and spec
    std::string item_number;   // 商品编号
    std::string spec;          // 包装规格
    double wanted = 0;         // the lines' quantities of that goods and spec, summed
    double held = 0;           // the warehouse's stock of it
};
inline constexpr const char* stock_shortage_message = "指定仓库库存数量不足，不能产生出库单！";

// The first goods and spec whose summed quantity (数量 of every line with
// that 商品编号 and 包装规格; the quantity column may be named) exceeds the
// warehouse's stock by more than the zero tolerance; nullopt when all fit.
std::optional<StockShortage> find_stock_shortage(Database& db, const std::string& warehouse, const ListModel& lines,
                                                 const std::string& quantity_column = "数量");

// ---- the steps (saleslib::posting_steps) ------------------------------------------

namespace posting_steps {

// ---- statuses and messages -----------------------------------------------------------

inline constexpr const char* incomplete_message = "数据不完整，请重新核对！";
inline constexpr const char* pending_status = "待处理";

// 已处理, 已确认 or the lock status: the document went through its posting.
bool is_posted_status(const std::string& status);

// The login of the clerk posting (the documents' [操作员]).
std::string operator_name();

// The refusals every delivery-type save makes before it asks or writes: no
// lines, no number, no customer (when one is needed: `customer` given), then
// line_input_problem of the lines of `form`, then text_length_problem of
// the header `texts` (common::header_texts of the form's column table) in
// the header table of `form`.
std::optional<std::string> incomplete(Database& db, const std::string& form, const ListModel& lines,
                                      const std::string& number, const std::optional<std::string>& customer,
                                      const std::vector<TypedText>& texts = {});

// What every save checks before it asks or writes: the result it gives
// back at once (a refusal shown), or nullopt.
std::optional<PostingResult> stop_before_posting(const std::optional<std::string>& refusal);

// ---- questions -----------------------------------------------------------------------

// OK/Cancel through the prompter; always yes when the questions are closed.
// Asked only while planning, never inside a posting's transaction.
bool ask(Database& db, bool closed, const std::string& question);

// The stored [状态] of a document, "" for a new one (`stored` false or no number).
std::string stored_status(Database& db, const std::string& form, const std::string& key_column,
                          const std::string& number, bool stored);

// ---- what the clerk saw ----------------------------------------------------------

// What a window saw of a stored document when it opened it (or stored it
// itself) is its saleslib::document_stamp (core/forms.h).

// Before the first question of a posting: the stored document is still
// what the window saw (`seen`; nothing to check when ""), read without a
// lock; otherwise document_changed_message is shown and false given. Checked
// again under the locks (still_as_seen).
bool seen_before_asking(Database& db, const std::string& form, const std::string& number, const std::string& seen);

// Inside a posting: locks the document's header and lines and checks they
// are still what `seen` recorded (nothing to check when `seen` is "");
// otherwise refuses with document_changed_message.
bool still_as_seen(Database& db, const std::string& form, const std::string& number, const std::string& seen);

// The stock-out whose source ([凭证单号]) is `number`: its number ("" none).
std::string stock_out_of(Database& db, const std::string& number);

// ---- refusing inside a posting -----------------------------------------------------

// A refusal inside the posting: the message shows after the rollback.
// Always false, so that `return refuse(...)` ends the work.
inline bool refuse(const std::string& message) { return common::refuse_posting(message); }

// ---- the receipt and payment discount --------------------------------------------

// Locks the stock-out of a source document and checks it has not left the
// stock (`gone_message` otherwise) and is the one the plan saw (`planned`).
// `number` gets its number ("" none), `status` its [状态].
bool lock_stock_out(Database& db, const std::string& source_number, const std::string& planned,
                    const std::string& gone_message, std::string& number, std::string& status);

// Asks `chooser` for the warehouse of a stock-out (while planning) and keeps
// the answer in the library's hand-over, as the dialog reads it.
StockOutWarehouseChoice choose_warehouse(Database& db, const StockOutWarehouseChooser& chooser, const std::string& form,
                                         const std::string& number, const std::string& prior_status,
                                         const ListModel& lines);

// The stock-out of a delivery-type document `of` (under the number found,
// or the one reserved when `found` is ""), with status `found_status` (or
// 待出库) and the operator.
common::StockOutRecord stock_out_record(const std::string& found, const common::ReservedNumbers& reserved,
                                        const std::string& found_status, common::chain::StockOutOf of);

// Under strict delivery the chosen warehouse must still hold the lines: read
// under row locks (inside run_posting), refusing with stock_shortage_message.
bool recheck_stock(Database& db, const std::string& warehouse, const ListModel& lines);

} // namespace posting_steps

} // namespace saleslib
