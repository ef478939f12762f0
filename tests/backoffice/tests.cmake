# The back office. The test module library and a foreign library
# (tests/platform/modules) are copied into each test's module folder.
set(BACKOFFICE_TEST_MODULES
  RETAIL_TEST_MODULE="$<TARGET_FILE:retail_test_module>"
  RETAIL_FOREIGN_LIBRARY="$<TARGET_FILE:retail_foreign_library>")

# The start, the main window, the launcher and the system commands on an
# installed program folder. The window's picture goes to screenshots/.
retail_test(backoffice_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/backoffice_folder.h
    ${CMAKE_CURRENT_LIST_DIR}/launcher_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_commands_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maintenance_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/maker_windows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installed_library_test.cpp
  LIBS backoffice_ui installer test_support_qt
  DATABASE ALONE)
# The module libraries share the test program's platform and common
# libraries (the connection registry, the prompter), as they share halvern's.
# retail-install copies the sales library from the build tree's saleslib/.
add_dependencies(backoffice_tests retail_test_module retail_foreign_library salvane)
target_compile_definitions(backoffice_tests PRIVATE ${BACKOFFICE_TEST_MODULES}
  RETAIL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# The data initialisation leaves a shop the till still sells in (the till's
# scan and pay on the demo shop).
retail_test(backoffice_initialised_shop_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/initialised_shop_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)
