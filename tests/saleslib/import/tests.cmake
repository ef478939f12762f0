# The data import: binding rules and the rows it appends (no display), and
# the dialog driven through its widgets offscreen on workbook files.
retail_test(saleslib_import_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_import_test.cpp ${CMAKE_CURRENT_LIST_DIR}/data_import_dialog_test.cpp
  LIBS saleslib_ui test_support_qt
  ALONE)
target_compile_definitions(saleslib_import_tests PRIVATE
  RETAIL_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
