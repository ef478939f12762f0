# Held sales: the cashier's list, the delete cascade, resuming with the
# member, and the sale commands of the main window, on real databases.
retail_test(till_held_sales_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/held_sales_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/held_sales_test.cpp
  LIBS till dbschema
  DATABASE)

# The held-sale window 销售解挂, offscreen.
retail_test(till_held_sales_window_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/held_sales_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/held_sales_window_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)
