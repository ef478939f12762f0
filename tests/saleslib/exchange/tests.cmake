# The sales exchange: the posting on its own (both halves and the
# difference, goods bought held to what the delivery has left, refusals, a
# failed write at every step), each part of an order delivered in parts, the
# undos that take a sale's returns and emptied stock-out with them, two
# clerks exchanging one sale at once, and the window opened from its entry
# and driven through its widgets.
retail_test(saleslib_exchange_posting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exchange_fixture.h ${CMAKE_CURRENT_LIST_DIR}/exchange_posting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exchange_clerks_test.cpp ${CMAKE_CURRENT_LIST_DIR}/order_in_parts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/undo_test.cpp
  LIBS saleslib_documents dbschema
  DATABASE)

retail_test(saleslib_exchange_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exchange_window_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
