# Date texts, picker replies and list sums: no database needed.
retail_test(common_text_helpers_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_helpers_test.cpp
  LIBS common)

# The data-access helpers and the grid loader against real databases.
retail_test(common_data_access_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data_access_test.cpp ${CMAKE_CURRENT_LIST_DIR}/grid_loader_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/data_access_fixture.h
  LIBS common
  DATABASE)
