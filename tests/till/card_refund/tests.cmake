# Returns of sales paid by a member's stored-value card: the refund to the
# card, its split with cash, two tills at once, a failing write, the
# hand-over's figures and the return window, on real databases.
retail_test(till_card_refund_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/card_refund_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)
