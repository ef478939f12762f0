# The printer object and its PDF output, offscreen.
retail_test(platform_print_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/printer_test.cpp
  LIBS platform_ui test_support_qt)

# The form printer against real databases (SQLite and MariaDB).
retail_test(platform_form_print_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_print_test.cpp
  LIBS platform_ui dbschema test_support_qt
  DATABASE)
