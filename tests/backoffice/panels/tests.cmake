# The work panels of the back office on real databases, and the panel widget.
retail_test(work_panel_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/work_panel_test.cpp
  LIBS backoffice_panels dbschema test_support_qt
  DATABASE)
