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

# The stand-ins' routines on an installed shop: the lists they offer, the
# money rows of receipts and payments, packaging loans, customer rows, and
# two clerks at once.
retail_test(maker_stand_in_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stand_ins_test.cpp
  LIBS platform_ui common dbschema test_support_qt
  DATABASE)

# The stand-ins called by name, their dialogs driven offscreen.
retail_test(maker_stand_in_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stand_in_windows_test.cpp
  LIBS platform_ui common dbschema test_support_qt
  DATABASE)
