// What a Qt program installs at start, and the window helpers.
#pragma once

#include "platform/ui/core/timer.h"

class QApplication;
class QDialog;
class QTimer;
class QWidget;

namespace platform::ui {

// Installs the Qt prompter, the busy-popup hooks, the Qt timer factory and
// the end-program handler (it flushes, leaves the event loop with the code
// and ends the process at once, never returning to its caller).
void install_qt_platform(QApplication& application);

// A modal window: runs it and returns its result when it closes.
int show_modal(QDialog& dialog);
// A non-modal window: shown at once, destroyed when it closes.
void show_non_modal(QWidget* window);
// Centres a window on the screen it is on (the primary one before it is shown).
void centre_on_screen(QWidget* window);

// A Timer on a QTimer, ticking in the event loop.
class QtTimer : public Timer {
public:
    QtTimer();
    ~QtTimer() override;
    void start(int interval_ms) override;
    void stop() override;
    bool active() const override;
    int interval() const override;

private:
    QTimer* timer_;
};

} // namespace platform::ui
