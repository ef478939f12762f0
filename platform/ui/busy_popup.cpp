#include "platform/ui/busy_popup.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace platform::ui {

namespace {

struct BusyState {
    int mode = 0;
    QPointer<QWidget> object_1;
    QPointer<QWidget> object_2;
    QPointer<BusyPopup> popup;
};

BusyState& state() {
    static BusyState busy;
    return busy;
}

// How long a new popup may take to reach the screen.
constexpr int exposure_wait_ms = 500;

Qt::WindowFlags popup_flags(bool topmost) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (topmost) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

} // namespace

BusyPopup::BusyPopup(QWidget* parent) : QWidget(parent, popup_flags(true)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(309, 48);

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("外形框1"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setGeometry(0, 0, 309, 48);

    label_ = new QLabel(QStringLiteral("正在处理数据,请稍候 ..."), this);
    label_->setObjectName(QStringLiteral("透明标签1"));
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setAutoFillBackground(false);
    label_->setGeometry(74, 14, 160, 20);
}

BusyPopup::~BusyPopup() { finish(); }

void BusyPopup::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Closed is gone, as far as anyone asks: the deletion itself comes later.
    if (event->isAccepted()) finish();
}

void BusyPopup::finish() {
    if (finished_) return;
    finished_ = true;
    BusyState& busy = state();
    if (busy.popup == this) busy.popup = nullptr;
    QWidget* again = busy.mode == 1 ? busy.object_1.data() : busy.mode == 2 ? busy.object_2.data() : nullptr;
    if (again) again->setEnabled(true);
}

void show_busy_window(QWidget* first, QWidget* second) {
    BusyState& busy = state();
    busy.mode = 0;
    if (first) {
        first->setEnabled(false);
        busy.object_1 = first;
        busy.mode = 1;
    }
    if (second) {
        second->setEnabled(false);
        busy.object_2 = second;
        busy.mode = 2;
    }
    if (!busy.popup) {
        busy.popup = new BusyPopup;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            busy.popup->move(screen->availableGeometry().center() - busy.popup->rect().center());
    }
    busy.popup->show();
    paint_now(busy.popup);
}

void paint_now(QWidget* window) {
    // The work that follows holds the event loop until it ends, so the popup
    // must be on the screen before it starts: the display server maps the
    // new window and tells it so only through events, and a paint before
    // that draws nothing anyone sees. Input and timers wait; a popup the
    // display never maps is given up on after a moment rather than holding
    // the work.
    QWindow* handle = window->windowHandle();
    const QDeadlineTimer deadline(exposure_wait_ms);
    while (handle && !handle->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(
            QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers, 10);
    window->repaint();
}

void close_busy_popup() {
    // At once, not later: the caller relies on the object being enabled
    // again when this returns.
    delete state().popup.data();
}

bool busy_popup_open() { return !state().popup.isNull(); }

BusyPopup* busy_popup() { return state().popup.data(); }

void set_busy_popup_topmost(bool topmost) {
    if (BusyPopup* popup = state().popup.data()) {
        const bool shown = popup->isVisible();
        popup->setWindowFlags(popup_flags(topmost));
        if (shown) popup->show();
    }
}

int busy_mode() { return state().mode; }

QWidget* busy_object_1() { return state().object_1.data(); }

QWidget* busy_object_2() { return state().object_2.data(); }

} // namespace platform::ui
