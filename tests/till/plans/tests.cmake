# The query plans of every statement one scan and one pay run on a large
# shop: none may read a whole table that grows with the shop.
retail_test(till_statement_plan_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/statement_plan_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)
