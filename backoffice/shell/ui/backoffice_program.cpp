/*
 * Wires the Qt program together. start_backoffice registers the maker's pickers and commands and
 * installs every hook the shell calls: the shell opener, restarter, chat ender and work-panel
 * factory. It then passes the initialisers, the single-instance check and the main-window opener
 * to common::start_program and returns what the event loop answers. All of these are installed
 * before start_program runs, so the main window finds them already set when it is created.
 */
#include "backoffice/shell/ui/backoffice_program.h"

#include "backoffice/panels/work_panel_widget.h"
#include "backoffice/shell/start.h"
#include "backoffice/shell/system_commands.h"
#include "backoffice/shell/ui/main_window.h"
#include "common/documents/checkout_money.h"
#include "common/program.h"
#include "common/schema.h"
#include "common/ui/personal_settings.h"
#include "platform/maker/checkout_money.h"
#include "platform/maker/maker_pickers.h"
#include "platform/maker/system_commands.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace backoffice {

bool restart_backoffice() {
    // The absolute path is taken before anything else, so the successor runs this same executable.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    // The lock is let go first; otherwise the successor's own single-instance check would find
    // this copy and stop.
    release_single_instance();
    // Every argument after the program name is passed on unchanged.
    if (QProcess::startDetached(program, QCoreApplication::arguments().mid(1))) return true;
    // The successor did not start: this copy keeps the lock while it runs.
    ensure_single_instance();
    return false;
}

WorkPanels make_work_panels(QWidget* workbench, platform::db::Database& db) {
    // Both panels are children of the workbench, so Qt deletes them along with it.
    auto* purchase = new WorkPanel(purchase_panel(), db, workbench);
    auto* sales = new WorkPanel(sales_panel(), db, workbench);
    // The third member loads both panels' first pages. The window calls it on start and again
    // after a backup, restore or initialisation.
    return WorkPanels{purchase, sales, [purchase, sales] {
                          purchase->startQuery();
                          sales->startQuery();
                      }};
}

int start_backoffice(const std::function<int()>& run_event_loop) {
    platform::maker::register_maker_pickers();
    platform::maker::register_checkout_money_commands(common::record_checkout_money);
    platform::maker::register_system_commands();
    // A backup made before an upgrade is brought up as it is restored; one
    // a later version made is refused before anything is loaded.
    platform::maker::set_restored_tables_step(common::bring_restored_tables_up, common::restored_backup_refusal);
    common::install_personal_settings();
    set_shell_opener([](const std::string& target) {
        const QString text = QString::fromStdString(target);
        // Text containing a scheme separator opens as a URL; anything else opens as a local file
        // path.
        const QUrl url = text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl::fromLocalFile(text);
        return QDesktopServices::openUrl(url);
    });
    set_restarter(restart_backoffice);
    set_chat_ender(platform::maker::end_varen_chat);
    set_work_panel_factory(make_work_panels);

    common::ProgramStart start;
    start.run_initialisers = run_backoffice_initialisers;
    start.before_login = ensure_single_instance;
    // The returned pointer is dropped because the window deletes itself when it closes.
    start.open_main_window = [] { open_backoffice_main_window(); };
    return common::start_program(start, run_event_loop);
}

} // namespace backoffice
