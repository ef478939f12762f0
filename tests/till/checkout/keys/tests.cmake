# The key tables, picture buttons and menu items of the main till window.
retail_test(till_key_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_table_test.cpp
  LIBS till)

# The main till window driven by keys, buttons and its menu, offscreen on an
# installed demo shop: goods entry, the boxes' Enter, the till lock and the
# administrator's check before the POS settings.
retail_test(till_main_window_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_keys_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE)
