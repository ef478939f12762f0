# The cash drawer and the customer display, written to a pseudo-terminal.
retail_test(platform_devices_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/devices_test.cpp
  LIBS platform)
