/*
 * Copies the combo's items, ids, selection and text into a PickListCombo and lets
 * edit_setup_items_as_admin change it. When that succeeds, the combo is rebuilt from the result
 * with its position and text restored.
 */
#include "saleslib/core/ui/pick_lists.h"

#include "saleslib/core/prompts.h"

#include <QComboBox>

namespace saleslib {

bool edit_pick_list_as_admin(platform::db::Database& db, QComboBox* combo, const std::string& type) {
    PickListCombo list;
    for (int i = 0; i < combo->count(); ++i)
        list.items.push_back({combo->itemText(i).toStdString(), combo->itemData(i).toLongLong()});
    list.selected = combo->currentIndex();
    list.text = combo->currentText().toStdString();
    if (!edit_setup_items_as_admin(db, list, type)) return false;
    combo->clear();
    for (const common::PickListItem& item : list.items)
        combo->addItem(QString::fromStdString(item.text), QVariant::fromValue(item.id));
    combo->setCurrentIndex(list.selected);
    // At index -1 no text is restored, so the combo is left blank.
    if (list.selected >= 0) combo->setCurrentText(QString::fromStdString(list.text));
    return true;
}

} // namespace saleslib
