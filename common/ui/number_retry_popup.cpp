/*
 * Shows a frameless dialog that drives a NumberRetry with two timers and mirrors its state in two
 * labels. tick advances the retry at each countdown interval. When the retry pauses, the countdown
 * timer stops and the pause timer runs; pauseOver then resumes the retry and restarts the
 * countdown. The dialog accepts itself only when the retry finishes, and both reject and
 * closeEvent refuse until then, so Esc and the close button do nothing.
 */
#include "common/ui/number_retry_popup.h"

#include "platform/ui/core/timer.h"
#include "platform/ui/qt_platform.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>

#include <utility>

namespace common {

namespace {

constexpr int label_left = 12;
constexpr int label_top = 26;
constexpr int label_height = 20;

// The countdown sits in the blank gap of the message.
const char* const countdown_gap = "   ";

} // namespace

NumberRetryPopup::NumberRetryPopup(NumberRetry retry, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), retry_(std::move(retry)) {
    setWindowTitle(QString());
    setFixedSize(popup_width, popup_height);

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("外形框1"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setGeometry(0, 0, popup_width, popup_height);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("标签1"));
    // The message spans the popup less a 12-pixel margin on each side: 394 - 24 = 370 wide.
    message_->setGeometry(label_left, label_top, popup_width - 2 * label_left, label_height);

    countdown_ = new QLabel(this);
    countdown_->setObjectName(QStringLiteral("标签2"));
    countdown_->setAlignment(Qt::AlignCenter);
    const std::string waiting = NumberRetry::waiting_text;
    // The countdown label is placed over the blank gap of waiting_text. Its left edge is the width
    // of the text before the gap and its width is the gap's, both measured in the message label's
    // font.
    const QString before_gap = QString::fromStdString(waiting.substr(0, waiting.find(countdown_gap)));
    const QFontMetrics metrics(message_->font());
    countdown_->setGeometry(label_left + metrics.horizontalAdvance(before_gap), label_top,
                            metrics.horizontalAdvance(QString::fromUtf8(countdown_gap)), label_height);
    // It is raised so it draws above the message label it overlaps.
    countdown_->raise();

    countdown_timer_ = platform::ui::make_timer();
    countdown_timer_->set_handler([this] { tick(); });
    pause_timer_ = platform::ui::make_timer();
    pause_timer_->set_handler([this] { pauseOver(); });

    showState();
    countdown_timer_->start(retry_.interval_ms());
}

NumberRetryPopup::~NumberRetryPopup() = default;

void NumberRetryPopup::tick() {
    retry_.tick();
    showState();
    if (retry_.finished()) {
        countdown_timer_->stop();
        accept();
        return;
    }
    if (retry_.paused()) {
        countdown_timer_->stop();
        // The countdown stops during the pause, so no tick reaches the retry while it is paused.
        pause_timer_->start(NumberRetry::pause_ms);
    }
}

void NumberRetryPopup::pauseOver() {
    // The pause timer is stopped first, so it fires only once for each pause.
    pause_timer_->stop();
    retry_.resume();
    showState();
    countdown_timer_->start(retry_.interval_ms());
}

void NumberRetryPopup::showState() {
    message_->setText(QString::fromStdString(retry_.message()));
    message_->setAlignment((retry_.message_centred() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    countdown_->setText(QString::fromStdString(retry_.countdown()));
}

void NumberRetryPopup::reject() {
    if (retry_.finished()) QDialog::reject();
}

void NumberRetryPopup::closeEvent(QCloseEvent* event) {
    if (!retry_.finished()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

DocumentNumber run_number_retry_popup(platform::db::Database& db, const std::string& form_name) {
    NumberRetryPopup popup{NumberRetry(db, form_name)};
    platform::ui::centre_on_screen(&popup);
    platform::ui::show_modal(popup);
    // The number is read after the modal run and is empty when the wait gave up.
    return popup.number();
}

} // namespace common
