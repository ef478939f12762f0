// What a test makes of the link to the server beyond the commit faults of
// database.h: a lost link that cannot be made again.
#pragma once

#include <functional>

namespace platform::db {

// Asked each time a component makes a lost link again; true refuses it, as
// a server still out of reach would (a look-up after a lost commit that
// cannot be made either). Without a hook (an empty one puts it back) every
// link is made.
using RelinkRefusalHook = std::function<bool()>;
void set_relink_refusal_hook(RelinkRefusalHook hook);

} // namespace platform::db
