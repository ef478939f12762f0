# Columns hidden from the clerk keep their stored values when the library
# saves an order, a delivery or a sample again.
retail_test(saleslib_hidden_column_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hidden_columns_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../posting_fixture.h
  LIBS saleslib_documents dbschema
  DATABASE)
