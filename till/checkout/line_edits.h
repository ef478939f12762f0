// The small commands of the main till window that act on the sale's lines
// and on the object-data boxes: the object pickers, the supervisor check, the
// line edits (quantity box, line discount window, record editor), the line
// note, the selection and the totals. (Parking is park_sale of
// till/posting/posting.h.)
//
// Every path that changes the quantity, price or discount of a line that is
// already on the sale asks authorise_supervisor first: the line discount
// window, the record editor and the quantity box alike.
//
// The windows these commands open are Qt windows; the routines here take
// them as callables so that they run without a display. The till's windows
// hand in the real ones (till/checkout/ui/line_discount_window.h).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace till {

struct SaleScreen;

// ---- line amounts and totals -------------------------------------------------

// 单价 x 数量 + 折扣 x 数量 of a row, with 2 decimals ("0.00" outside the grid).
std::string line_amount_text(const platform::ui::ListModel& grid, int row);
// Writes the row's 金额 and shows it in 商品金额.
void refresh_line_amount(SaleScreen& screen, int row);
// 销售折扣金额 ("优惠折扣：" + |sum of 折扣 x 数量|), 合计数量 (sum of 数量) and
// 合计金额 (sum of 金额), each with 2 decimals.
void recompute_sale_totals(SaleScreen& screen);

// ---- pickers --------------------------------------------------------------------

// The object picker is common::pick_object (common/maker_commands.h).
// 员工 -> 营业员; 业务员 -> 业务员; 客户 -> 客户编号 and 客户名称. A picker
// closed without a choice leaves the boxes as they are. Focus to 商品编码.
void choose_clerk(SaleScreen& screen, platform::db::Database& db);
void choose_guide(SaleScreen& screen, platform::db::Database& db);
void choose_customer(SaleScreen& screen, platform::db::Database& db);
// The warehouse picker 选择分仓 writes part 2 of its reply into 分仓; the
// text of 分仓 is then kept as [possale] posstorer of sysset.ini (also when
// nothing was chosen). Focus to 商品编码.
void choose_till_warehouse(SaleScreen& screen, platform::db::Database& db);

// ---- the supervisor check ----------------------------------------------------------

// Yes at once when the signed-in login is the supervisor ([possale] adminuser,
// default "管理员"); otherwise asks for the supervisor's password ("操作授权：")
// and says yes only when the typed text is the deciphered stored password of
// that account. Cancel, a wrong password or a supervisor account that does
// not exist say no, without a message.
bool authorise_supervisor(platform::db::Database& db);

// ---- quantities and texts the cashier types ------------------------------------------

// A figure typed where the value cannot be below zero, read by
// platform::text::typed_number: no sign ("-5", "+1"), no hex, exponent,
// inf or nan; nullopt for those and the empty text.
std::optional<double> read_unsigned_figure(const std::string& text);

// The largest quantity the 数量 columns hold (DECIMAL(18,5)).
inline constexpr double largest_quantity = 9999999999999.99999;
// A quantity as typed: read_unsigned_figure's number above 0 at the 5
// decimals stored, and no larger than
// largest_quantity. Anything else ("0", "abc", "nan", "inf", "1e308",
// "-2") is nullopt.
std::optional<double> read_quantity(const std::string& text);
// The message that refuses a quantity.
extern const char* const quantity_refused;
// Shows quantity_refused and says false when the text is no quantity.
bool check_quantity(const std::string& text);

// The 备注 columns of the sale (the checkout and its lines) hold 200
// characters. A remark or note longer than that, or not valid UTF-8 text
// (or with control characters), is refused with a message before anything
// is written, the same on every database engine; true when it may be kept.
inline constexpr std::size_t remark_characters = 200;
bool check_remark(const std::string& text, const char* what);

// ---- line edits ---------------------------------------------------------------------

// Opens the line discount window "修改折扣" modally on the sale grid's current
// row; it changes the row's cells or leaves them.
using DiscountWindowOpener = std::function<void(SaleScreen& screen)>;
// Opens the record editor "编辑记录" on the grid's current row, the given
// column read-only.
using RecordEditorOpener = std::function<void(platform::ui::ListModel& grid, std::optional<int> locked_column)>;

// "/" and its button: with a current row and the supervisor's yes, the line
// discount window; then the row's 金额, 商品金额 and the totals are
// recomputed, 商品数量 is "1" and the focus goes to 商品编码.
void edit_sale_line(SaleScreen& screen, platform::db::Database& db, const DiscountWindowOpener& open_window);
// F8 and 编辑商品: the same with the record editor, 商品编号 read-only.
void edit_sale_line_record(SaleScreen& screen, platform::db::Database& db, const RecordEditorOpener& open_editor);
// Enter in the quantity box 商品数量: a non-empty box becomes the current
// line's 数量 (the cashier's own path, no supervisor), with its 金额,
// 商品金额 and the totals. In every case the box goes back to "1" and the
// focus to 商品编码.
void enter_line_quantity(SaleScreen& screen, platform::db::Database& db);

// Ins: the current line's note, through a text input box. A blank note is
// stored as two spaces (a line's note is never empty); Cancel keeps it.
void edit_line_note(SaleScreen& screen);
// Up (-1) and Down (+1): moves the current row, held within the grid.
void move_sale_selection(SaleScreen& screen, int step);

} // namespace till
