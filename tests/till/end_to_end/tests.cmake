# A whole sale with a member, made on the main till window of an installed
# demo shop from the first scanned goods to the next sale, and everything it
# stored read back from the database.
retail_test(till_end_to_end_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/member_sale_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE)
