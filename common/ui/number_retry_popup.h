// The document-number retry popup: while another account holds a form's
// soft lock, this small window counts down from 5 and tries again, until an
// attempt obtains a number (or the wait gives up). The operator cannot
// close it. The waiting itself is common::NumberRetry; the popup shows its
// labels and drives it with two timers: the countdown at the retry's
// interval, and the one-second pause after a refused attempt.
#pragma once

#include "common/number_retry.h"

#include <QDialog>

#include <memory>
#include <string>

class QFrame;
class QLabel;

namespace platform::db { class Database; }
namespace platform::ui { class Timer; }

namespace common {

class NumberRetryPopup : public QDialog {
    Q_OBJECT
public:
    static constexpr int popup_width = 394;
    static constexpr int popup_height = 72;

    explicit NumberRetryPopup(NumberRetry retry, QWidget* parent = nullptr);
    ~NumberRetryPopup() override;

    const NumberRetry& retry() const { return retry_; }
    // The number an attempt obtained; empty while waiting or when the wait
    // gave up.
    const DocumentNumber& number() const { return retry_.number(); }

    QLabel* messageLabel() const { return message_; }   // 标签1
    QLabel* countdownLabel() const { return countdown_; } // 标签2
    platform::ui::Timer& countdownTimer() const { return *countdown_timer_; }
    platform::ui::Timer& pauseTimer() const { return *pause_timer_; }

    // Refused while the popup waits.
    void reject() override;

protected:
    // The may-close handler: refuses while the popup waits.
    void closeEvent(QCloseEvent* event) override;

private:
    void tick();
    void pauseOver();
    void showState();

    NumberRetry retry_;
    QFrame* frame_;
    QLabel* message_;
    QLabel* countdown_;
    std::unique_ptr<platform::ui::Timer> countdown_timer_;
    std::unique_ptr<platform::ui::Timer> pause_timer_;
};

// Opens the popup modally for the form whose number waits, trying again on
// the connection, and returns the number it obtained (the wait window of
// wait_for_locked_number).
DocumentNumber run_number_retry_popup(platform::db::Database& db, const std::string& form_name);

} // namespace common
