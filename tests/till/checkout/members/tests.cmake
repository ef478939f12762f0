# Members at the till, the line edits and the line discount window's rules,
# on real databases.
retail_test(till_members_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/members_test.cpp ${CMAKE_CURRENT_LIST_DIR}/line_edits_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/members_fixture.h
  LIBS till dbschema
  DATABASE)

# The line discount window's rules without a display.
retail_test(till_line_discount_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_discount_test.cpp
  LIBS till)

# The line discount window offscreen, opened by the line edit.
retail_test(till_line_discount_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_discount_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/members_fixture.h
  LIBS till_ui dbschema test_support_qt
  DATABASE)
