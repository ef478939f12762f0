# The stock module (quantities, unit conversion, movements and ledgers of
# the goods, gift and workshop stock), on real databases.
retail_test(common_stock_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stock_test.cpp ${CMAKE_CURRENT_LIST_DIR}/stock_failure_message_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/stock_fixture.h
  LIBS common dbschema
  DATABASE)
