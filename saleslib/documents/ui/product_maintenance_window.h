// 商品维护: a clerk records a repair for goods a customer brought back (who,
// what, the sale it came from, the dates, the repair state and the parts
// used), stores it as a draft (保存) or confirms it (处理); confirming the
// customer's pick-up locks the record and takes the parts out of stock.
#pragma once

#include "common/documents/posting_mode.h"
#include "saleslib/core/ui/sales_window_frame.h"

#include <vector>

namespace platform::ui {
class ListModel;
class ListView;
} // namespace platform::ui

namespace saleslib {

struct SalesEntry;

// The record's controls (bound 401/501/601 to the maintenance header
// table) and the parts panel's (bound 402 to the parts table), in layout order.
const std::vector<ControlSpec>& product_maintenance_controls();
const std::vector<ControlSpec>& maintenance_part_controls();

class ProductMaintenanceWindow : public SalesWindowFrame {
    Q_OBJECT
public:
    explicit ProductMaintenanceWindow(platform::db::Database& db, QWidget* parent = nullptr);

    platform::ui::ListView* grid_view() const { return grid_view_; }
    platform::ui::ListModel& grid();

    void reset_maintenance_window();
    void set_maintenance_date_boxes();
    void recompute_repair_cost();
    // save_mode 保存, post_mode 处理; `pressed` is the button that was pressed.
    void save_product_maintenance(const char* pressed, common::PostingMode mode);
    void open_stored_record();
    void print_form();
    void print_parts();

    void customer_typed();
    void pick_customer();
    void choose_sale();
    // The product under repair by its name, barcode or model (Enter), or
    // by the picker.
    void product_typed(const char* box, bool refuse_unknown);
    void pick_product();
    void pick_colour(const char* box);
    void pick_repairer();
    void edit_repair_states();

    // The parts panel.
    void part_typed(const char* box, bool refuse_unknown);
    void pick_part();
    void add_part();
    void delete_part();
    void edit_part();

    // Closing (退出, Esc, the title bar) asks first when parts are unsaved.
    void reject() override;

private:
    void product_found(const std::string& item, const std::string& typed);
    void part_found(const std::string& item, const std::string& typed);
    // The stock row [ID]'s model and colour into the boxes where the row has them.
    void read_stock_row_fields(long long row, const char* model_box, const char* colour_box);

    platform::ui::ListView* grid_view_ = nullptr;
    bool unsaved_parts_ = false;  // parts added, deleted or edited since the last save
    // The stock row [ID] taken for the part in the panel (0 none); an added
    // part keeps it as its row's item, for 处理 to start its picker on.
    long long part_stock_row_ = 0;
};

void open_product_maintenance_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
