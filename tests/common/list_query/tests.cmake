# The configured-list engine: its condition builders as text per engine,
# and its header and line searches and column catalogue on both engines.
retail_test(list_query_builder_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/builders_test.cpp
  LIBS common)
retail_test(list_query_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/list_query_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../choosers/chooser_fixture.h
  LIBS common_ui dbschema test_support_qt
  DATABASE)
