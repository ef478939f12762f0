# The pay command end to end on real databases: money rows, card debit,
# posting, rounding record, rewards, prints and devices, failures rolled
# back at every write; the payment window injected, the popup offscreen.
retail_test(till_pay_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pay_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/pay_command_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pay_print_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pay_failure_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)

# The pay command when the database server goes away: a MariaDB server of
# the program's own, stopped and restarted between and under pays.
retail_test(till_pay_reconnect_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pay_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/pay_reconnect_test.cpp
  LIBS till_ui dbschema test_support_qt)

# The pay command when another connection cuts the till's link under its
# transaction (KILL, pg_terminate_backend) on the shared servers, and when
# the link drops around its commit.
retail_test(till_pay_lost_link_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pay_fixture.h
    ${CMAKE_CURRENT_LIST_DIR}/pay_lost_link_test.cpp
  LIBS till_ui dbschema test_support_qt
  DATABASE)
