# Writes the schema file into a C++ source as one raw string literal.
file(READ ${INPUT} SCHEMA_CONTENT)
string(FIND "${SCHEMA_CONTENT}" ")schema\"" CLASH)
if(NOT CLASH EQUAL -1)
  message(FATAL_ERROR "schema.txt must not contain the text )schema\"")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Generated from db/schema.txt; do not edit.\n"
  "namespace common {\n"
  "extern const char* const schema_source_text;\n"
  "const char* const schema_source_text = R\"schema(${SCHEMA_CONTENT})schema\";\n"
  "} // namespace common\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
