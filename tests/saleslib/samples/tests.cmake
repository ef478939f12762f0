# The sample and transfer deliveries: the sample's confirmation logged in its
# transaction (a failed write at each step leaves nothing), and both windows
# driven offscreen through their real widgets and the warehouse dialog.
retail_test(saleslib_sample_posting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_posting_test.cpp
  LIBS saleslib_documents dbschema
  DATABASE)

retail_test(saleslib_sample_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_window_fixture.h ${CMAKE_CURRENT_LIST_DIR}/sample_window_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

retail_test(saleslib_transfer_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_window_fixture.h ${CMAKE_CURRENT_LIST_DIR}/transfer_window_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)
