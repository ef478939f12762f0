# The schema description and its rendering, without a database.
retail_test(db_schema_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/schema_test.cpp
  LIBS dbschema)

# The schema, the installation data, the demo shop and the large-shop
# generator on real databases.
retail_test(db_data_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/schema_db_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installation_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo_shop_test.cpp
  LIBS dbschema saleslib_core
  DATABASE)
