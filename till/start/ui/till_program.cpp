#include "till/start/ui/till_program.h"

#include "common/documents/checkout_money.h"
#include "common/program.h"
#include "common/ui/goods_pick_list.h"
#include "platform/maker/checkout_money.h"
#include "platform/maker/maker_pickers.h"
#include "till/admin/ui/admin_windows.h"
#include "till/checkout/goods_entry.h"
#include "till/main_window/ui/main_till_window.h"

namespace till {

int start_till(const std::function<int()>& run_event_loop) {
    // The maker's pickers and the goods pick list, for goods entry, the
    // members and the object boxes of the main window.
    platform::maker::register_maker_pickers();
    platform::maker::register_checkout_money_commands(common::record_checkout_money);
    set_goods_pick_list(common::pick_goods_from_list);
    // The administration windows behind their keys.
    install_admin_windows();

    common::ProgramStart start;
    start.run_initialisers = common::run_till_initialisers;
    start.open_main_window = [] { open_main_till_window(); };
    return common::start_program(start, run_event_loop);
}

} // namespace till
