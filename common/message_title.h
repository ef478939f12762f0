// The program title that untyped message boxes and questions carry: field 1
// of the system-info record, kept by the module initialisers
// (common/program.h). One copy serves every module: all copies held the
// same value.
#pragma once

#include <string>

namespace common {

const std::string& module_message_title();
void set_module_message_title(const std::string& title);

} // namespace common
