retail_test(cipher_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/cipher_test.cpp LIBS common)
