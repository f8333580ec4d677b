// Checks that a piece of the run time ends the program with a given run-time error.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/startup.h"
#include "support/fake_platform.h"

namespace drillpad::testing {

// The message the report shows for each error these tests expect.
inline std::string expected_message(std::uint16_t error) {
  switch (error) {
    case 5:
      return "Illegal function call";
    case 6:
      return "Overflow";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 14:
      return "Out of string space";
    default:
      return "?";
  }
}

// Runs `body` on a fresh fake platform and checks that it ends the program with run-time error
// `error`: exit status 1, the error code, and the report's message on standard output.
inline ::testing::AssertionResult ends_with_error(std::uint16_t error,
                                                  const std::function<void()>& body) {
  FakePlatform fake;
  const int status = FakePlatform::exit_status_of(body);
  const std::string report =
      "\r\n" + expected_message(error) + " in module DRILLPAD at address 0000:0000\r\n";
  if (status != 1 || runtime::error_code() != error || fake.standard_output != report) {
    return ::testing::AssertionFailure()
           << "status " << status << ", error " << runtime::error_code() << ", report \""
           << fake.standard_output << "\"; expected error " << error;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace drillpad::testing
