# The program folder, INI, record, whole and workbook files; no database.
retail_test(platform_files_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
  LIBS platform)
