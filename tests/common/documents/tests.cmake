# The grid-rows writer on real databases.
retail_test(common_grid_rows_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_rows_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../stock/stock_fixture.h
  LIBS common dbschema
  DATABASE)
