// Every test program pauses on a clock that stands still: a pause the
// product takes by itself (the random wait before a locked document number)
// moves that clock on at once instead of holding the test. The waits tests
// prove (a lock held by another connection, a server that restarts) are the
// database's and the server's, not this clock's; a test that needs a real
// pause of the product installs a SteadyClock for its scope (ClockScope).
#include "platform/ui/core/clock.h"

namespace {

platform::ui::ManualClock still_clock;
[[maybe_unused]] const bool installed = (platform::ui::set_program_clock(&still_clock), true);

} // namespace
