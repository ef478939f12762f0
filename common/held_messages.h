// Messages held back while a posting runs: a message box or the SQL-error
// dialog that waited for a person inside a transaction would keep its row
// locks until someone clicked OK. The database component holds them for as
// long as a transaction is open (platform/ui/core/message_hold.h); a posting
// declares a HeldMessages before its transaction guard to keep them until
// it is done, so that they show, in order, when it returns. While one is
// alive on this thread, show_message, show_module_message, show_error_dialog
// and the prompter's message boxes queue what they would show.
#pragma once

#include "platform/ui/core/message_hold.h"

#include <functional>

namespace common {

using HeldMessages = platform::ui::MessageHold;

// Queues `show` when messages are held on this thread and returns true;
// false when nothing is held (the caller shows at once).
using platform::ui::hold_message;

} // namespace common
