# Goods entry (scan to sale line), the unit price chain and line rate, and
# the reminders, on real databases.
retail_test(till_goods_entry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/goods_entry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/unit_price_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/reminders_test.cpp ${CMAKE_CURRENT_LIST_DIR}/goods_entry_fixture.h
  LIBS till dbschema
  DATABASE)
