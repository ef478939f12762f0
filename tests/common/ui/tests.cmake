# The record editor's layout and write-back rules: no display needed.
retail_test(record_editor_layout_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/record_editor_layout_test.cpp
  LIBS common)

# The windows of the common services, offscreen: the SQL-error dialog, the
# record editor and the document-number retry popup.
retail_test(common_windows_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/error_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/record_editor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/number_retry_popup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sale_grid.h ${CMAKE_CURRENT_LIST_DIR}/modal_driver.h
  LIBS common_ui test_support_qt)

# The login check and dialog against real databases, and the windows that a
# database failure or a held number lock opens.
retail_test(common_login_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/login_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows_db_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_home.h
  LIBS common_ui dbschema test_support_qt
  DATABASE)
