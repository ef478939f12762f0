# The back office's sales return: the posting on its own (parts of a
# delivery, refusals, matching, write failures, two clerks at once), a till
# return of the same sale, and the window driven offscreen.
retail_test(saleslib_return_posting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/return_fixture.h ${CMAKE_CURRENT_LIST_DIR}/return_posting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/return_concurrency_test.cpp
  LIBS saleslib_documents dbschema
  DATABASE)

# A sale paid at the till and returned at the till and in the back office.
retail_test(saleslib_return_till_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/till_and_office_test.cpp
  LIBS saleslib_documents till_ui dbschema test_support_qt
  DATABASE)

# The return window through its real widgets.
retail_test(saleslib_return_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/return_window_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
