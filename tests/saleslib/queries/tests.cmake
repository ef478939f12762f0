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
