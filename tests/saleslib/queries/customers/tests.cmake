# The salesperson and customer windows of the sales library: their figures
# as tables of expected values, the bulk price update all or nothing,
# follow-up numbers with two clerks saving at once, and the windows driven
# offscreen through their widgets.
retail_test(saleslib_customer_query_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/customer_fixture.h ${CMAKE_CURRENT_LIST_DIR}/customer_queries_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

retail_test(saleslib_customer_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/customer_fixture.h ${CMAKE_CURRENT_LIST_DIR}/customer_windows_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
