# Parking and posting a sale: the document chain, stock movements, locks,
# failures rolled back at every write, and tills posting and paying at once
# (exact stock, no duplicate number).
retail_test(till_posting_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/paying.h
    ${CMAKE_CURRENT_LIST_DIR}/posting_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/posting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posting_failure_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posting_concurrency_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locked_status_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/header_update_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/books_test.cpp
  LIBS till dbschema
  DATABASE)
