// halvern: the back-office program.
#include "backoffice/shell/ui/backoffice_program.h"
#include "common/ui/program_main.h"

// Hands the program name and its start routine to the shared Qt runner.
int main(int argc, char** argv) { return common::run_qt_program(argc, argv, "halvern", backoffice::start_backoffice); }
