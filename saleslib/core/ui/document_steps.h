// Steps the sales document windows share around their own controls: the
// customer, contact and staff lookups, a stored document chosen through the
// service picker, the reminder after a posting and the date of a date box.
#pragma once

#include "common/datetime.h"

#include <string>
#include <vector>

class QDateEdit;

namespace saleslib {

class DocumentWindow;

common::DateTime date_of(const QDateEdit* date);

// Customer by the picker (typed = false) or by the typed name in the name
// box (智能对象输入): reply parts 2 and 3 into the number and name boxes.
// A typed name that finds no customer: "系统中没有此客户资料信息，请重新录入！",
// the number, the name and the boxes filled from the customer
// (`customer_boxes`: contact, address, salesperson...) emptied together and
// the name focused. A customer found: the lines page in front and the
// cursor on to the goods. True when a customer number is set.
bool look_up_customer(DocumentWindow& window, const char* number_box, const char* name_box, bool typed,
                      const std::vector<const char*>& customer_boxes = {});

// Contact (联系人) by the picker or by the typed text: reply part 3 into the box.
void look_up_contact(DocumentWindow& window, const char* box, bool typed);

// A salesperson (业务员) or employee (员工) by the picker or by the text typed
// into the list: reply part 3 through the hidden relay box into the list
// when it is not empty; the relay box is emptied first.
void look_up_staff(DocumentWindow& window, const char* object, const char* relay_box, const char* list, bool typed);

// A stored document of the form chosen through 选择业务: its [ID] (0 when
// nothing usable was chosen) and its number. A checkout type (`kind`)
// offers only the checkouts of that [结帐类型]; `purpose` 换货 only the sales
// that may still be exchanged.
long long choose_stored_document(DocumentWindow& window, const std::string& form, std::string& number,
                                 const std::string& kind = {}, const std::string& purpose = {});

// The reminder after a posting: to every account but the signed-in one.
void send_posting_reminder(DocumentWindow& window, const std::string& title, const std::string& description);

} // namespace saleslib
