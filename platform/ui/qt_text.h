// Text between the program and Qt: inside the program every text is UTF-8
// (std::string), and QString only at the Qt edge. The one converter for it;
// the other way is QString::toStdString, which writes UTF-8.
#pragma once

#include <QString>

#include <string_view>

namespace platform::ui {

// UTF-8 text for Qt.
QString qt_text(std::string_view text);

} // namespace platform::ui
