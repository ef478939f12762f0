# The installation tool on real databases, called directly and as the
# built executable.
retail_test(installer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/installer_test.cpp
  LIBS installer
  DATABASE ALONE)
target_compile_definitions(installer_test PRIVATE RETAIL_INSTALL_EXE="$<TARGET_FILE:retail-install>")
add_dependencies(installer_test retail-install)
# The tool copies the sales library built beside it into the folder.
add_dependencies(installer_test salvane)
