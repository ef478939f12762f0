# The product sale in one pass: the posting (order, delivery, stock-out
# warehouse by warehouse, checkout), its refusals, an existing chain, the
# exchange's call inside its own transaction, a failed write at every step,
# two clerks on two connections, the posting's lock order and a deadlock
# victim tried again.
retail_test(saleslib_product_sale_posting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_sale_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/product_sale_posting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/product_sale_clerks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/product_sale_skeleton_test.cpp
  LIBS saleslib_documents dbschema
  DATABASE)

# The product sales window driven offscreen: the package and small-unit
# figures, a posting and a clean next document, a refusal that keeps the lines.
retail_test(saleslib_product_sales_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_sales_window_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
