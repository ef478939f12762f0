# Configuration reads kept for the session, and the version stamp that
# drops them, against real databases.
retail_test(common_configuration_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/configuration_test.cpp
  LIBS common
  DATABASE)
