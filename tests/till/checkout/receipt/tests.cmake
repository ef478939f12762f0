# The small receipt's layout, without a database.
retail_test(till_receipt_lines_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/receipt_lines_test.cpp
  LIBS till)

# The receipt, its dispatch and the reprint on real databases, and the PDFs
# of the till's receipt printer, offscreen.
retail_test(till_receipt_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/receipt_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)
