// 商品需求: a clerk collects the goods that are needed (item, spec, batch,
// quantity in packages or in small units, note), imports or prints the list,
// and submits it into the requirements table.
#pragma once

#include "saleslib/core/ui/sales_window_frame.h"

#include <string>
#include <vector>

namespace platform::ui {
class ListModel;
class ListView;
} // namespace platform::ui

namespace saleslib {

struct SalesEntry;

// The panel's controls (bound 402 to the requirements table's columns), in layout order.
const std::vector<ControlSpec>& material_requirement_controls();

class MaterialRequirementsWindow : public SalesWindowFrame {
    Q_OBJECT
public:
    explicit MaterialRequirementsWindow(platform::db::Database& db, QWidget* parent = nullptr);

    platform::ui::ListView* grid_view() const { return grid_view_; }
    platform::ui::ListModel& grid();

    void reset_requirements_window();
    void submit_requirements();
    void item_typed(const char* box, bool refuse_unknown);
    void pick_item();
    void pick_stock_row();
    void pick_standard_spec();
    void spec_typed();
    void add_line();
    void delete_line();
    void edit_line();
    void import_lines();
    void print_list();

private:
    void item_found(const std::string& item, const std::string& typed);
    double factor();
    // The two quantity boxes: the one the clerk changed gives the other.
    void packages_changed();
    void small_units_changed();

    platform::ui::ListView* grid_view_ = nullptr;
    // The lines as they were when last submitted: the list stays on screen
    // for printing or correcting, and sending the same lines again is asked.
    std::vector<std::vector<std::string>> submitted_;
    bool packages_edited_ = false;
    bool small_units_edited_ = false;
};

void open_material_requirements_window(const SalesEntry& entry, platform::db::Database& db);

} // namespace saleslib
