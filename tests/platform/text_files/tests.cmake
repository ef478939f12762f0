retail_test(text_files_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
  LIBS platform)
