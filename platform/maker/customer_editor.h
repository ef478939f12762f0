// Our stand-in for the maker's customer editor, as the sales windows call
// it through prompter().pick:
//
//   新建客户   (handle, "", "")                a new customer
//   编辑客户   (handle, customer number, "")   that customer's row
//
// Reply: the customer's [ID] | customer number | "" | "" once saved; empty
// when the editor was closed without saving (or the customer to edit does
// not exist). The customer table is the object 客户's (system_dx). A
// customer needs a number and a name, and no two customers share a number:
// the check runs under a lock on the dictionary's 客户 row, so two clerks
// saving the same new number at once store it once.
#pragma once

#include "platform/ui/skinned_dialog.h"

#include <map>
#include <string>
#include <vector>

class QLineEdit;

namespace platform::db { class Database; }
namespace platform::ui { class PictureButton; }

namespace platform::maker {

// The columns the editor shows, in its order.
struct CustomerColumn {
    const char* column;
    bool number; // DECIMAL: must read as a number when filled
};
const std::vector<CustomerColumn>& customer_columns();

using CustomerValues = std::map<std::string, std::string>; // column -> text

struct StoredCustomer {
    long long id = 0; // 0: no such customer
    CustomerValues values;
};
StoredCustomer read_customer(platform::db::Database& db, const std::string& customer_number);

enum class CustomerResult {
    saved,
    incomplete,     // no number or no name
    number_taken,   // another customer has the number
    not_a_number,   // a credit limit that is not a number
    not_found,      // the customer being edited is gone
    failed,         // a write failed; nothing was written
};

struct CustomerSave {
    CustomerResult result = CustomerResult::failed;
    long long id = 0;
};

// Inserts a customer (id 0) or updates the row with that [ID].
CustomerSave save_customer(platform::db::Database& db, long long id, const CustomerValues& values);

std::string customer_result_text(CustomerResult result);

// The editor: one box per column of customer_columns(), named after it with
// 框 appended (客户编号框 ...); 保存按钮 saves and closes, 取消按钮 closes.
class CustomerEditorDialog : public platform::ui::SkinnedDialog {
    Q_OBJECT
public:
    static constexpr int design_width = 400;
    static constexpr int design_height = 460;

    // A new customer when `customer` is empty.
    CustomerEditorDialog(platform::db::Database& db, const StoredCustomer& customer, QWidget* parent = nullptr);

    QLineEdit* box(const std::string& column) const;
    // The reply once saved, empty before.
    const std::string& reply() const { return reply_; }
    // Saves what the boxes hold; closes when saved, otherwise says why and
    // stays open with what was typed.
    void save();

private:
    platform::db::Database& db_;
    long long id_;
    std::string reply_;
    std::map<std::string, QLineEdit*> boxes_;
    platform::ui::PictureButton* 保存按钮;
    platform::ui::PictureButton* 取消按钮;
};

// Registers 新建客户 and 编辑客户 with the Qt prompter's picker registry.
void register_customer_editor_commands();

} // namespace platform::maker
