// 商品维护: repair and service records of goods customers bring back
// (list_hpwx, one row per record) with the spare parts used
// (list_hpwx_grd). No display is needed: the window hands over its boxes
// as a MaintenanceRecord and its parts grid as a ListModel (the mark
// column "*" first, then 配件编号, 配件名称, 条形码, 规格, 型号, 颜色, 数量,
// 单位, 单价, 备注).
//
// 保存 stores the record as it is (a new one as 未确认); 处理 confirms it
// (已确认), and when the repair state is 客户取件 the record is locked
// (已锁定) and every part leaves the stock row the clerk chose for it. The
// stock rows are chosen before anything is written (the save's plan step,
// plan_product_maintenance) and the save is one transaction: the record, its parts and the stock
// movements are written together or not at all.
#pragma once

#include "common/datetime.h"
#include "common/documents/posting.h"
#include "common/documents/posting_mode.h"
#include "saleslib/documents/posting_steps.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::db { class Database; }
namespace platform::ui { class ListModel; }

namespace saleslib {

using platform::db::Database;
using platform::ui::ListModel;

inline constexpr const char* maintenance_form = "商品维护";
inline constexpr const char* maintenance_table = "list_hpwx";
inline constexpr const char* maintenance_parts_table = "list_hpwx_grd";
// The repair state meaning the customer took the goods back: confirming it
// locks the record and takes the parts out of stock.
inline constexpr const char* picked_up_state = "客户取件";

inline constexpr const char* maintenance_incomplete_message = "数据不完整！";
inline constexpr const char* maintenance_locked_message = "此商品维护单已锁定，不能继续处理！";
inline constexpr const char* maintenance_done_message = "维护处理完毕！";

// The parts grid's columns after the mark column.
const std::vector<const char*>& maintenance_part_columns();

struct MaintenanceRecord {
    std::string 维修编号;  // in: the number shown; out: the number stored
    std::string 凭证单号;
    std::string 状态;      // in: the status list; out: what was stored
    std::string 维修状态;
    std::string 客户编号, 客户名称, 商品编号, 商品名称;
    std::string 联系电话, 条形码, 规格, 型号, 颜色, 属性;
    common::DateTime 送修日期, 维修日期, 取件日期;
    std::string 维修原因, 维修说明;
    std::string 维修费用;  // out: the sum of the parts as stored
    std::string 维修人, 备注;
    // in: the record on screen is stored (opened, or saved before); out:
    // true once this call stored it.
    bool document_saved = false;
    // Where the window keeps the number of a save whose outcome is unknown
    // (none: nothing is kept between attempts).
    common::KeptNumbers* kept = nullptr;
};

// The stock row one part leaves from, as the clerk chose it.
struct MaintenancePartStock {
    long long stock_row = 0;           // shop_num_hp.[ID]; 0 when none was chosen
    std::string warehouse;             // [分仓]
    std::optional<std::string> spec;   // [规格] (omitted when the row holds none)
    std::optional<std::string> barcode;  // [条形码] (likewise)
    std::string model, colour;         // [型号], [颜色]; empty ones take no part in the key
};

struct MaintenancePlan {
    bool asked = false;
    bool moves_stock = false;                  // 处理 of a 客户取件 record
    std::vector<MaintenancePartStock> parts;   // one per grid row when moves_stock
};

// Asks which stock row a part leaves from: (database, part number, barcode,
// the stock row [ID] chosen when the part was added, 0 none) -> the reply of
// 分仓详细商品选择 ("[ID]|barcode|spec|warehouse", "" none).
using PartStockChooser = std::function<std::string(Database&, const std::string& item_number,
                                                   const std::string& barcode, long long chosen_row)>;
// The maker's stock-row picker through the prompter.
PartStockChooser part_stock_chooser();

// What 处理 of a 客户取件 record asks before anything is written: the
// stock row of every part (its model and colour then come from the row
// where the row has them). Asks nothing for 保存 or any other state.
MaintenancePlan plan_product_maintenance(Database& db, const MaintenanceRecord& record, const ListModel& parts,
                                         common::PostingMode mode,
                                         const PartStockChooser& chooser = part_stock_chooser());

// Saves (save_mode) or confirms (post_mode) the record with
// the plan's stock rows, in one transaction; "维护处理完毕！" afterwards.
// Unless a plan is handed in, 处理 of a 客户取件 record asks the parts'
// stock rows (part_stock_chooser) as its plan step, after the refusals.
// Results (postings.h): posting_refused (nothing written, the reason
// shown), posting_saved, posting_posted. A free-text
// customer or product (number empty) is stored with its name as number.
PostingResult save_product_maintenance(Database& db, MaintenanceRecord& record, const ListModel& parts,
                                       common::PostingMode mode, common::PlanStep<MaintenancePlan> plan = {});

// The repair cost: the sum over the rows of 单价 x 数量, 2 decimals.
std::string recompute_repair_cost(const ListModel& parts);

// Which date boxes may be changed in a record of this status: every one
// while 未确认; the hand-in date no longer once confirmed; none once locked.
struct MaintenanceDateBoxes {
    bool 送修日期 = true, 维修日期 = true, 取件日期 = true;
};
MaintenanceDateBoxes maintenance_date_boxes(const std::string& status);

} // namespace saleslib
