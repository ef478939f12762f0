# The payment and rounding rules without a display; the card check reads
# the member's balance from real databases.
retail_test(till_payment_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/payment_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rounding_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/payment_fixture.h
  LIBS till dbschema
  DATABASE)

# The payment window, the rounding window over it and the payment-info
# popup, offscreen.
retail_test(till_payment_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/payment_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/payment_fixture.h
  LIBS till_ui dbschema test_support_qt
  DATABASE)
