# Product maintenance and material requirements: the display-free saves on
# the three engines (two clerks confirming one pick-up on two connections),
# and their windows driven offscreen.
retail_test(saleslib_maintenance_posting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maintenance_fixture.h ${CMAKE_CURRENT_LIST_DIR}/maintenance_posting_test.cpp
  LIBS saleslib_documents dbschema
  DATABASE)

retail_test(saleslib_requirements_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/requirements_test.cpp
  LIBS saleslib_documents dbschema
  DATABASE)

retail_test(saleslib_maintenance_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/maintenance_window_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

retail_test(saleslib_requirements_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/requirements_window_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
