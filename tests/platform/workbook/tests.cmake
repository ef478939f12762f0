# The workbook readers on a checked-in .xls and on .xlsx files the tests
# write with libxlsxwriter; no database, no display.
retail_test(platform_workbook_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbook_reader_test.cpp
  LIBS platform_workbook
  ALONE)
target_compile_definitions(platform_workbook_tests PRIVATE
  RETAIL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
