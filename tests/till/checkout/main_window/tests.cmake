# Where the main till window's controls go, without a display.
retail_test(till_main_window_layout_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_test.cpp
  LIBS till)

# The start of the till and its main window, offscreen, on an installed
# program folder. The window's picture goes to screenshots/ in the build
# folder for people to look at.
retail_test(till_main_window_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/start_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE ALONE)
target_compile_definitions(till_main_window_test PRIVATE
  RETAIL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
