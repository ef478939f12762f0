# The common services without a database: data files, messages, start-up,
# error log, and the connection texts through a recording opener.
retail_test(common_services_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/data_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection_test.cpp
  LIBS common)

# Real connections from the settings file, and the operator's role.
retail_test(common_services_db_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_db_test.cpp
  LIBS common
  DATABASE)
