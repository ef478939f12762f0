// tillora: the point-of-sale program.
#include "common/ui/program_main.h"
#include "till/checkout/ui/till_program.h"

int main(int argc, char** argv) {
    return common::run_qt_program(argc, argv, "tillora", till::start_till);
}
