# The fixtures' support library (test databases, private servers, write
# faults). The tests link it, and so does the bench that measures the
# fixtures, which is built whether the tests are or not: whichever folder
# comes first declares it.
if(NOT TARGET test_support)
  find_package(GTest REQUIRED)
  add_library(test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/test_db.cpp ${CMAKE_CURRENT_LIST_DIR}/write_faults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pty.cpp ${CMAKE_CURRENT_LIST_DIR}/private_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/books.cpp)
  # The books check (books.cpp) runs the till's own check of a checkout's
  # money rows, so the library needs the till's.
  target_link_libraries(test_support PUBLIC platform till GTest::gtest)
  target_compile_definitions(test_support PRIVATE
    RETAIL_TEST_DB_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/test-db-server"
    RETAIL_TEST_TEMPLATES_FOLDER="${CMAKE_BINARY_DIR}/test-templates")
endif()
