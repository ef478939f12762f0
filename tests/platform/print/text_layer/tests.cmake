# Mending the text layer of the PDFs Qt writes, read back with pdftotext.
retail_test(pdf_text_layer_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdf_text_layer_test.cpp
  LIBS platform_ui test_support_qt)
