// The drop-down lists of the sales windows whose items only administrators
// may change (payment ways, sales groups and the like).
#pragma once

#include <string>

class QComboBox;

namespace platform::db { class Database; }

namespace saleslib {

// The administrator's way into the settings command for the list's item
// type: anyone else gets the notice and the list stays as it is; afterwards
// the list holds the type's items again (each with its [ID] as item data),
// the same position selected and its text shown. False when nothing was edited.
bool edit_pick_list_as_admin(platform::db::Database& db, QComboBox* combo, const std::string& type);

} // namespace saleslib
