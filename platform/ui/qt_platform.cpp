/*
 * Plugs Qt versions of the core's hooks into the program (prompter, busy popup, timers, end of
 * program) and offers helpers that show and place windows. QtTimer adapts a QTimer to the core's
 * Timer interface, passing each timeout to tick().
 */
#include "platform/ui/qt_platform.h"

#include "platform/ui/busy_popup.h"
#include "platform/ui/core/busy_window.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "platform/ui/qt_prompter.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform::ui {

void install_qt_platform(QApplication&) {
    // Static, so the pointer given to set_prompter stays valid for the whole run.
    static QtPrompter qt_prompter;
    set_prompter(&qt_prompter);

    set_busy_window_hooks({
        [] { close_busy_popup(); },
        [] { return busy_popup_open(); },
        [](bool topmost) { set_busy_popup_topmost(topmost); },
    });

    set_timer_factory([] { return std::make_unique<QtTimer>(); });

    set_end_program_handler([](int exit_code) {
        std::cout.flush();
        std::cerr.flush();
        // Flushed before exiting so that buffered output is not lost.
        std::fflush(nullptr);
        // The command never returns to its caller, so the process ends here
        // rather than when the event loop would next look.
        QCoreApplication::exit(exit_code);
        std::exit(exit_code);
    });
}

int show_modal(QDialog& dialog) { return dialog.exec(); }

void show_non_modal(QWidget* window) {
    // The window is deleted when closed, so it must be heap-allocated and must not be used after
    // it closes.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
}

void centre_on_screen(QWidget* window) {
    // A window not yet placed may have no screen; the primary one is used then, and nothing is
    // done if there is none.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect placed = window->frameGeometry();
    placed.moveCenter(screen->availableGeometry().center());
    window->move(placed.topLeft());
}

QtTimer::QtTimer() : timer_(new QTimer) {
    // The QTimer has no parent and is deleted by the destructor; the connection ends with it.
    QObject::connect(timer_, &QTimer::timeout, [this] { tick(); });
}

QtTimer::~QtTimer() { delete timer_; }

void QtTimer::start(int interval_ms) { timer_->start(interval_ms); }

void QtTimer::stop() { timer_->stop(); }

bool QtTimer::active() const { return timer_->isActive(); }

int QtTimer::interval() const { return timer_->interval(); }

} // namespace platform::ui
