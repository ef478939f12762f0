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

# The component when its server goes away, on a MariaDB server of the
# program's own (stopped and restarted), and SQLite's wait for a lock.
retail_test(platform_db_reconnect_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/reconnect_test.cpp
  LIBS platform)
