/*
 * Stands in for the real platform in tests, keeping output and printed bytes in memory.
 * Construction registers the object as the current platform and clears the state; run clears it
 * again, starts the program and turns the ProcessExit thrown at its end into a status. An opened
 * printer reads its faults from the FakePlatform's public fields and records its results there.
 */
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <memory>

#include "drill/flow.h"
#include "runtime/startup.h"

namespace drillpad::testing {
namespace {

// Holds only a reference, so the device must not be used after its FakePlatform is gone.
class FakeDevice final : public runtime::PrinterDevice {
 public:
  explicit FakeDevice(FakePlatform& owner) : owner_(owner) {}
  runtime::DeviceStatus write_byte(std::uint8_t byte) override {
    // The number of bytes already stored is the index of the next one: with fail_at_byte 2, two
    // bytes are stored and the third fails. The refused byte is not stored, so a retry fails too
    // while the setting stands.
    if (owner_.fail_at_byte && owner_.printed.size() == *owner_.fail_at_byte) {
      return owner_.fail_status;
    }
    owner_.printed.push_back(static_cast<char>(byte));
    return runtime::DeviceStatus::ok;
  }
  runtime::DeviceStatus finish() override {
    ++owner_.printer_finishes;
    return owner_.finish_status;
  }
  void abandon() override { ++owner_.printer_abandons; }

 private:
  FakePlatform& owner_;
};

}  // namespace

FakePlatform::FakePlatform() {
  runtime::set_platform(this);
  runtime::reset_runtime_state();
  drill::reset_drill_state();
}

FakePlatform::~FakePlatform() {
  runtime::reset_runtime_state();
  runtime::set_platform(nullptr);
}

void FakePlatform::set_arguments(const std::vector<std::string>& arguments) {
  tail.clear();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) {
      tail.push_back(' ');
    }
    tail += arguments[i];
  }
  // The cut comes before the carriage return is added, so the terminator survives and the tail
  // holds at most 127 bytes.
  if (tail.size() > 126) {
    tail.resize(126);
  }
  tail.push_back('\r');
}

int FakePlatform::run(void (*main_module)()) {
  runtime::reset_runtime_state();
  drill::reset_drill_state();
  return exit_status_of([main_module] { runtime::start_program(main_module); });
}

int FakePlatform::exit_status_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProcessExit& exit) {
    return exit.status;
  }
  ADD_FAILURE() << "the program returned instead of ending the process";
  return -1;
}

std::optional<std::string> FakePlatform::environment(const char* name) {
  const auto found = env.find(name);
  if (found == env.end()) {
    return std::nullopt;
  }
  return found->second;
}

void FakePlatform::write_standard_output(const std::uint8_t* bytes, std::size_t count) {
  standard_output.append(reinterpret_cast<const char*>(bytes), count);
}

bool FakePlatform::is_console(runtime::StandardHandle handle) {
  return handle == runtime::StandardHandle::input ? stdin_console : stdout_console;
}

runtime::PrinterOpenResult FakePlatform::open_printer(const runtime::PrinterTarget& target) {
  ++printer_opens;
  opened_target = target;
  if (open_status != runtime::DeviceStatus::ok) {
    return {open_status, nullptr};
  }
  return {runtime::DeviceStatus::ok, std::make_unique<FakeDevice>(*this)};
}

}  // namespace drillpad::testing
