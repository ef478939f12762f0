# The operator session on real databases: who may hold an account, the
# take-over after six minutes, and the heartbeat that waits for a posting.
retail_test(common_session_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_test.cpp
  LIBS common dbschema
  DATABASE)
