# The maker's pickers: their queries and replies on the demo shop (both
# engines), and their windows driven offscreen.
retail_test(maker_picker_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/picker_queries_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picker_windows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo_shop_fixture.h
  LIBS platform_ui dbschema test_support_qt
  DATABASE)

# The pick-list settings command 调用设置: its routines and its window.
retail_test(maker_setup_items_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_items_test.cpp
  LIBS platform_ui dbschema test_support_qt
  DATABASE)
