# The till's start-up settings, receipt and device settings and the new
# sale, without a display, on real databases.
retail_test(till_checkout_core_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/checkout_core_test.cpp
  LIBS till dbschema
  DATABASE)
