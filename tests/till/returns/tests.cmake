# The sales return and the gift redemption on real databases: sales paid
# through the pay command, then returned or redeemed.
retail_test(till_returns_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/returns_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/returns_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/returns_failure_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gift_redemption_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/returns_concurrency_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/return_numbers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sale_member_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/member_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/older_sale_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)

# Every posting of the till whose commit's answer is lost, with its look-up
# answered or refused: stored once.
retail_test(till_lost_outcome_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/returns_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/lost_outcome_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)

# The two windows offscreen.
retail_test(till_return_windows_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/returns_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/return_windows_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)

# F3 and Shift+F7 on the main till window of an installed demo shop.
retail_test(till_return_keys_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_keys_test.cpp
  LIBS till_ui installer test_support_qt
  DATABASE)
