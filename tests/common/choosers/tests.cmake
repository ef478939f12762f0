# The chooser routines and windows: document rights, pick lists, the
# document chooser and the goods pick list, on both engines.
retail_test(chooser_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/choosers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chooser_windows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/chooser_fixture.h
  LIBS common_ui dbschema test_support_qt
  DATABASE)
