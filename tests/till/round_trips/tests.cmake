# How many statements a scan and a pay send to the database: a count of
# round trips, never a time, on every engine.
retail_test(till_round_trips_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/round_trips_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)
