# The window kit: its display-free half, and the Qt windows over it.
retail_test(platform_ui_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/list_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prompter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_services_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/skin_layout_test.cpp
  LIBS platform)

retail_test(platform_ui_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/list_view_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picture_button_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/skinned_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/busy_popup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_prompter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_translation_test.cpp
  LIBS platform_ui test_support_qt)
