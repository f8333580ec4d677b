// Start-up, termination and fatal errors: the frame around the generator.
//
// `start_program` sets the services up and enters the main module once; `end_program` and
// `fatal_error` are the only ways out, and neither returns. Every way out closes the printer
// channel (once), gives back the terminal, and ends the process with a status that tells the
// outcome apart.
#pragma once

#include <cstdint>

namespace drillpad::runtime {

// Exit statuses of the program.
enum class ExitStatus : int {
  sheet_printed = 0,  // the drill sheet was printed
  runtime_error = 1,  // a run-time error or a start-up failure was reported
  usage = 2,          // the usage text was written (missing or invalid argument)
  low_level = 255,    // a failure below the run-time services
};

// A place in the main module's code, shown in a report as four hex digits, ":", four hex digits.
struct CodeLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Failures below the run-time services.
enum class LowLevelFailure { stack_overflow, floating_point_not_loaded, integer_divide_by_zero };

// Entry: sets up the services (the NO87 note, the console, the console flags, the interrupt
// routing) and calls `main_module` once. `main_module` must end through `end_program` or
// `fatal_error`; should it return, the program ends as `end_program` would.
[[noreturn]] void start_program(void (*main_module)());

// The orderly end: closes the printer channel, finishes the console and exits with `status`.
// A printer that fails to complete its job at this point is reported through `fatal_error`.
[[noreturn]] void end_program(ExitStatus status = ExitStatus::sheet_printed);

// Reports run-time error `error` (1 to 255) on standard output with the current location,
// closes the channels, waits for a key when a user sits at the terminal, and exits with
// `ExitStatus::runtime_error`.
[[noreturn]] void fatal_error(std::uint16_t error);

// The start-up form of a report: a line end, the message, a line end; no location, no prompt.
[[noreturn]] void startup_failure(std::uint16_t message_number);

// "run-time error " and the failure's text, then exit status 255.
[[noreturn]] void low_level_failure(LowLevelFailure failure);

// Records the step of the main module that runs now; a report names it as its location.
void enter_step(CodeLocation location);
CodeLocation current_step();

// The run-time error code: 0 while nothing has failed.
std::uint16_t error_code();

// Puts every run-time service back in the state it has when the process starts. For hosts that
// run the program more than once in one process: the tests and the benchmarks.
void reset_runtime_state();

}  // namespace drillpad::runtime
