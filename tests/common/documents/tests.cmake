# The grid-rows writer on real databases.
retail_test(common_grid_rows_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_rows_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../stock/stock_fixture.h
  LIBS common dbschema
  DATABASE)

# The posting runner: where each step runs, a refusal under the locks, and a
# deadlock victim tried again against a second connection.
retail_test(common_posting_runner_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/posting_runner_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../stock/stock_fixture.h
  LIBS common dbschema
  DATABASE)

# The document writers refuse a new document handed no reserved number.
retail_test(common_reserved_numbers_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reserved_numbers_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../stock/stock_fixture.h
  LIBS common dbschema
  DATABASE)
