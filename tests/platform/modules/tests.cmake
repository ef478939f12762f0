# A module library and a foreign library built with the tests; the back
# office and the sales library's tests copy them into their module folders.
add_library(retail_test_module SHARED ${CMAKE_CURRENT_LIST_DIR}/test_module.cpp)
target_link_libraries(retail_test_module PRIVATE platform Qt6::Widgets)
add_library(retail_foreign_library SHARED ${CMAKE_CURRENT_LIST_DIR}/foreign_library.cpp)

# Loading and calling module libraries; no database.
retail_test(module_loader_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/module_loader_test.cpp
  LIBS platform
  ALONE)
add_dependencies(module_loader_tests retail_test_module retail_foreign_library)
target_compile_definitions(module_loader_tests PRIVATE
  RETAIL_TEST_MODULE="$<TARGET_FILE:retail_test_module>"
  RETAIL_FOREIGN_LIBRARY="$<TARGET_FILE:retail_foreign_library>")
