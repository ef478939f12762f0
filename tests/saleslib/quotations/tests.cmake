# The sales quotation: its save and confirmation with the customer's latest
# prices (also two clerks at once), and the window driven offscreen.
retail_test(saleslib_quotation_posting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quotation_posting_test.cpp
  LIBS saleslib_documents dbschema
  DATABASE)

# The quotation window through its real widgets, and its price offered by
# the order window's quote selection.
retail_test(saleslib_quotation_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quotation_window_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
