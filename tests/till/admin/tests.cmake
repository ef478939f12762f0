# The till's administration: the shift hand-over with its ledger carry, the
# cashier details, the settings and password routines, on both engines.
retail_test(till_admin_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/admin_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/hand_over_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cashier_details_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/admin_windows_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)

# The same windows behind the main till window's keys on a demo shop.
retail_test(till_admin_main_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_admin_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE)
