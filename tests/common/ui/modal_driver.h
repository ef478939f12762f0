// Drives a modal window from inside its own event loop: once the loop runs,
// `act` gets the active modal window as the expected class. When no such
// window is open the test fails and whatever modal window there is gets
// closed, so a test never waits for a person.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

template <typename Window> void when_modal(std::function<void(Window&)> act) {
    // A timer, not a posted call: the busy sign is brought onto the screen
    // with the events other than input and timers, before the window opens.
    auto* timer = new QTimer(qApp);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        timer->deleteLater();
        QWidget* active = QApplication::activeModalWidget();
        if (auto* window = qobject_cast<Window*>(active)) {
            act(*window);
            return;
        }
        ADD_FAILURE() << "the expected modal window is not open";
        if (auto* dialog = qobject_cast<QDialog*>(active)) dialog->done(QDialog::Rejected);
    });
    timer->start(0);
}

// Ends any modal window that opens while it lives and remembers that one
// did; for calls that must open none.
class ModalGuard {
public:
    ModalGuard() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened_ = true;
                dialog->done(QDialog::Rejected);
            }
        });
        timer_.start(0);
    }
    bool opened() const { return opened_; }

private:
    QTimer timer_;
    bool opened_ = false;
};

} // namespace testsupport
