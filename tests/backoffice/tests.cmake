# The back office. The test module library and a foreign library are built
# with the tests and copied into each test's module folder.
add_library(retail_test_module SHARED ${CMAKE_CURRENT_LIST_DIR}/test_module.cpp)
target_link_libraries(retail_test_module PRIVATE platform Qt6::Widgets)
add_library(retail_foreign_library SHARED ${CMAKE_CURRENT_LIST_DIR}/foreign_library.cpp)

set(BACKOFFICE_TEST_MODULES
  RETAIL_TEST_MODULE="$<TARGET_FILE:retail_test_module>"
  RETAIL_FOREIGN_LIBRARY="$<TARGET_FILE:retail_foreign_library>")

# Loading and calling module libraries; no database.
retail_test(module_loader_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_loader_test.cpp
  LIBS platform)
add_dependencies(module_loader_tests retail_test_module retail_foreign_library)
target_compile_definitions(module_loader_tests PRIVATE ${BACKOFFICE_TEST_MODULES})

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
  LIBS backoffice_ui installer test_support_qt
  DATABASE)
# The module library binds to the test program's own platform code (the
# connection registry above all), as it binds to halvern's.
set_target_properties(backoffice_tests PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(backoffice_tests retail_test_module retail_foreign_library)
target_compile_definitions(backoffice_tests PRIVATE ${BACKOFFICE_TEST_MODULES}
  RETAIL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
