# A whole sale with a member, made on the main till window of an installed
# demo shop from the first scanned goods to the next sale, and everything it
# stored read back from the database.
retail_test(till_end_to_end_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/member_sale_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE)

# A cashier's day on the real main window and its windows, asserted through
# what the views show: scans, a quantity, a member, park and resume, cash
# with change and a reprint through the chooser.
retail_test(till_cashier_day_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cashier_day_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE)

# The member's cash-back and gifts on the main till window: the one rule
# behind the rows paid out, the collection, the label, the payment-info
# popup and the printed receipt; the gifts in the gift-claim list.
retail_test(till_member_cashback_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/member_cashback_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE)

# The details a cashier meets on the main till window: the batch picker
# closed, a held sale's quantities, the balance after a refused card pay,
# the cashier on the receipt, the number after a return, the colour
# dialog's words and a SQLite file held by another program.
retail_test(till_details_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/till_details_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE)
