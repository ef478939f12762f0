# The report print settings, the paper table, the report template and the
# workbook export (read back with unzip).
retail_test(report_print_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_settings_test.cpp ${CMAKE_CURRENT_LIST_DIR}/list_export_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xlsx_read.h
  LIBS common_ui test_support_qt)

# The print-query window and the print settings dialogs over a program
# folder on a real database; a print is read back with pdftotext.
retail_test(print_query_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_query_window_test.cpp
  LIBS common_ui dbschema test_support_qt
  DATABASE)
