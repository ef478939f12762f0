/*
 * Keeps one process-wide title in a function-local static, which the initialisers set and every
 * module reads.
 */
#include "common/message_title.h"

namespace common {

namespace {

std::string& title_slot() {
    static std::string title;
    return title;
}

} // namespace

const std::string& module_message_title() { return title_slot(); }

void set_module_message_title(const std::string& title) { title_slot() = title; }

} // namespace common
