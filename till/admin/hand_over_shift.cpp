/*
 * Runs the shift hand-over from the main till window. It reads the cashier's not-carried totals
 * and shows them for confirmation. On OK it carries the checkouts into the ledger, warns about any
 * it could not carry, and prints the slip when 打印换班小票 is 0. It then signs the cashier out, starts
 * a fresh copy of the till and ends this one.
 */
#include "till/admin/hand_over_shift.h"

#include "common/data_access.h"
#include "common/data_files.h"
#include "common/messages.h"
#include "common/session.h"
#include "platform/files/ini_file.h"
#include "platform/files/program_folder.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "till/admin/hand_over.h"
#include "till/admin/restart.h"
#include "till/checkout/receipt.h"
#include "till/checkout/sale_screen.h"
#include "till/checkout/till_settings.h"

namespace till {

void hand_over_shift(SaleScreen& screen, platform::db::Database& db, ReceiptDevices& printer) {
    const std::string login = common::read_current_user();
    const common::DateTime now = common::now_local();
    // The text is built before the carry because read_shift_totals only counts checkouts not yet
    // carried. Read afterwards, every carried checkout would drop out of it, so the slip reuses
    // this text.
    const std::string text = hand_over_text(read_shift_totals(db, login), login, now);
    if (!platform::ui::prompter().question_ok_cancel(text, "交班小票")) return;

    // A checkout that could not be carried is said before the slip prints.
    const CarryResult carried = carry_forward_shift(db);
    if (carried.failed > 0)
        common::show_message("有" + std::to_string(carried.failed) + "张结帐单未能结转，将在下次交班时结转！",
                             common::message_warning, true);

    // Slip layout, fonts and margins come from the receipt settings; the title is read from
    // system_info at print time.
    const ReceiptSettings& settings = receipt_settings();
    if (settings.打印换班小票 == 0) {
        HandOverSlip slip;
        slip.width = settings.小票横打长度;
        slip.title = common::db_read_field_eq(db, "system_info", "项目值", "项目", "小票主标题");
        slip.subheading =
            platform::files::ini_read(platform::files::program_path("sysset.ini"), "possale", "subheading", "");
        slip.operator_number = screen.operator_number;
        slip.cashier_name = common::read_current_user();
        slip.till_number = screen.till_number;
        slip.text = text;
        slip.printed_at = common::now_local();
        slip.font_name = settings.小票字体名称;
        slip.font_size = settings.小票字体大小;
        platform::print::TextDocument document = hand_over_slip(slip);
        document.left_margin_mm = settings.小票左边距;
        document.top_margin_mm = settings.小票顶边距;
        printer.print_receipt(document);
    }

    // The next cashier always signs in anew; this one's account is given up.
    common::mark_offline_here(db, login);
    // The fresh copy is started before end_program, since nothing after that call runs.
    start_own_program_again();
    platform::ui::end_program(platform::ui::exit_user_stop);
}

} // namespace till
