# The sales library's query windows: the shared list loading, date ranges,
# keywords and transactions, and a window built from a description driven
# through its widgets.
retail_test(saleslib_query_list_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_fixture.h ${CMAKE_CURRENT_LIST_DIR}/query_lists_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

# The figures of the order windows as tables of expected values, and what
# approval, the audit and the chain delete write (two clerks approving at
# once on two connections; failures midway leave nothing).
retail_test(saleslib_order_query_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_fixture.h ${CMAKE_CURRENT_LIST_DIR}/order_queries_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

# The order windows driven offscreen through their widgets: the rows and
# totals they show, an order's chain, what a user without the right sees,
# printing, and the entries that open them.
retail_test(saleslib_order_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_fixture.h ${CMAKE_CURRENT_LIST_DIR}/order_windows_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

# The plans of every statement the order windows send on a large shop with
# its deliveries: none reads a whole table that grows with the shop.
retail_test(saleslib_order_query_plan_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_fixture.h ${CMAKE_CURRENT_LIST_DIR}/order_query_plan_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
