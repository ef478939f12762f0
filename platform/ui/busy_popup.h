// The busy popup: a small borderless window, 309 x 48, with the frame
// 外形框1 and the label 透明标签1 "正在处理数据,请稍候 ...", shown without
// blocking while a long piece of work runs. The window or control that
// started the work stays disabled until the popup is destroyed.
//
// Which remembered object is enabled again follows busy_mode: each object
// given to show_busy_window is disabled and remembered in its slot, and
// busy_mode becomes the slot of the last one given (0 when none is given);
// the popup's destroy handler enables busy_object_1 for mode 1 and
// busy_object_2 for mode 2, and nothing otherwise.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;

namespace platform::ui {

class BusyPopup : public QWidget {
    Q_OBJECT
public:
    explicit BusyPopup(QWidget* parent = nullptr);
    ~BusyPopup() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The destroy handler: enables the remembered object of busy_mode. Runs
    // once, when the popup is closed or destroyed, whichever comes first.
    void finish();

    QFrame* frame_;
    QLabel* label_;
    bool finished_ = false;
};

// Disables the objects given (either may be null), remembers them, and
// shows the popup (the one already open, if any) without blocking. It is on
// the screen and painted when this returns, so a long read that follows and
// holds the event loop has the sign in sight all along.
void show_busy_window(QWidget* first = nullptr, QWidget* second = nullptr);
// Waits (events other than input) until the shown window is on the screen,
// then paints it at once.
void paint_now(QWidget* window);
// Destroys the popup, which enables the remembered object; nothing when
// it is not open.
void close_busy_popup();
bool busy_popup_open();
// The popup while it is open, else nullptr.
BusyPopup* busy_popup();
// Gives the open popup, or takes from it, its place above other windows
// (a new popup always has it); nothing when it is not open.
void set_busy_popup_topmost(bool topmost);

// The remembered state, as the destroy handler reads it.
int busy_mode();
QWidget* busy_object_1();
QWidget* busy_object_2();

} // namespace platform::ui
