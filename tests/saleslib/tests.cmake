# The sales library: its entries through the module loader and through the
# back office's launcher on an installed program folder.
retail_test(saleslib_entry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entries_test.cpp
  LIBS saleslib_core backoffice_ui installer test_support_qt
  DATABASE ALONE)
# The library shares the test program's platform and common libraries
# (connection registry, prompter), as it shares halvern's, and binds to the
# program's sales-core code (window openers), which the program exports.
set_target_properties(saleslib_entry_tests PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(saleslib_entry_tests salvane retail_test_module retail_foreign_library)
target_compile_definitions(saleslib_entry_tests PRIVATE
  RETAIL_TEST_MODULE="$<TARGET_FILE:retail_test_module>"
  RETAIL_FOREIGN_LIBRARY="$<TARGET_FILE:retail_foreign_library>"
  RETAIL_SALES_LIBRARY="$<TARGET_FILE:salvane>")

# Sorting and the list utilities on plain lists; no database.
retail_test(saleslib_grid_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grids_test.cpp
  LIBS saleslib_core)

# The window frame on an installed program folder: records into bound
# controls, the form lock, the number preview, a row from a panel, and a
# result grid sorted by a click on its header.
retail_test(saleslib_frame_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp ${CMAKE_CURRENT_LIST_DIR}/prompts_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

# Prices, product, spec, stock-row and batch lookups, customer sums.
retail_test(saleslib_lookup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookups_test.cpp
  LIBS saleslib_core dbschema
  DATABASE)

# Descriptive items and their item types.
retail_test(saleslib_item_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/descriptive_items_test.cpp
  LIBS saleslib_core dbschema
  DATABASE)

# The descriptive-item dialogs driven offscreen.
retail_test(saleslib_descriptive_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/descriptive_windows_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

# The line panel's arithmetic per variant; no database.
retail_test(saleslib_line_panel_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_panel_test.cpp
  LIBS saleslib_core)

# The sales order and delivery windows, the order continuation and the
# stock-out warehouse dialogs driven offscreen.
retail_test(saleslib_document_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/document_windows_test.cpp
  LIBS saleslib_ui installer test_support_qt
  DATABASE)

# The postings of orders, deliveries, samples and transfers: numbers, the
# pending documents, refusals (typed figures and texts among them), the
# strict stock check, write failures, and two clerks posting one delivery at
# once; the discount rows of deliveries, product sales and returns; every
# posting refusing a screen another clerk made stale; every posting whose
# commit's answer is lost, looked up or not.
retail_test(saleslib_posting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/posting_fixture.h ${CMAKE_CURRENT_LIST_DIR}/postings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/postings_concurrency_test.cpp ${CMAKE_CURRENT_LIST_DIR}/discount_rows_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stale_screen_test.cpp ${CMAKE_CURRENT_LIST_DIR}/lost_outcome_test.cpp
  LIBS saleslib_documents dbschema
  DATABASE)

# The quote selection dialog driven offscreen over its own connection.
retail_test(saleslib_quote_selection_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quote_selection_test.cpp
  LIBS saleslib_ui dbschema test_support_qt
  DATABASE)
