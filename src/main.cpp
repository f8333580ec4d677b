/*
 * Hands the command line to the runtime before starting the drill there.
 */
#include "drill/flow.h"
#include "runtime/platform.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  drillpad::runtime::set_program_arguments(argc, argv);
  drillpad::runtime::start_program(drillpad::drill::run_drill);
}
