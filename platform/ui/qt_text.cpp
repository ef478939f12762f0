/*
 * Wraps UTF-8 bytes in a QString using the view's length, so no terminator is needed.
 */
#include "platform/ui/qt_text.h"

namespace platform::ui {

QString qt_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace platform::ui
