# One tender, booked once and checked before it is stored: the methods
# through the pay command with the money rows and the hand-over's drawer,
# postings whose money rows do not hold refused, a refund by method within
# what the sale took, and the cash-back a redemption hands over booked, on
# real databases.
retail_test(till_tender_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tender_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)
