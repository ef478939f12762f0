# The sales library's query windows: the shared list loading, date ranges,
# keywords and transactions, and a window built from a description driven
# through its widgets.
retail_test(saleslib_query_list_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_fixture.h ${CMAKE_CURRENT_LIST_DIR}/query_lists_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
