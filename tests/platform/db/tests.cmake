# Text rules and record sets: no database needed.
retail_test(platform_db_text_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialect_test.cpp ${CMAKE_CURRENT_LIST_DIR}/record_set_test.cpp
  LIBS platform)

# The component against real databases (SQLite and MariaDB).
retail_test(platform_db_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/database_test.cpp ${CMAKE_CURRENT_LIST_DIR}/transaction_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/registry_test.cpp
  LIBS platform
  DATABASE)
