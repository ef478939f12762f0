# The number and text rules; no database.
retail_test(platform_text_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
  LIBS platform)
