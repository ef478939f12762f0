# The numbering rule and the retry popup's state machine: no database needed.
retail_test(numbering_rules_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/numbering_rules_test.cpp
  LIBS common)

# Document numbers against real databases: form rules, role groups, the
# atomic advance, concurrent reservations and the soft lock.
retail_test(numbering_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/numbering_test.cpp
  LIBS common
  DATABASE)
