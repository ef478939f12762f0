# Member points, levels, gifts handed out at the till, gift issue documents
# and cash-back collections, on real databases.
retail_test(till_rewards_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../paying.h
    ${CMAKE_CURRENT_LIST_DIR}/rewards_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/member_points_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/front_desk_gifts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gift_issues_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rewards_concurrency_test.cpp
  LIBS till dbschema
  DATABASE)
