// retail-install: prepares a program folder and its database.
#include "tools/installer.h"

#include <iostream>

int main(int argc, char** argv) { return tools::run_install_command(argc, argv, std::cout, std::cerr); }
