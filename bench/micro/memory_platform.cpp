/*
 * Lets the whole program run in memory. The object is the installed platform from construction to
 * destruction, and printer bytes reach `printed` through the device that `open_printer` hands out.
 * Each `run_program` first resets the runtime and drill state, so one object can run repeatedly,
 * but the captured strings keep growing until the caller clears them.
 */
#include "memory_platform.h"

#include <memory>

#include "drill/flow.h"
#include "runtime/startup.h"

namespace drillpad::bench {
namespace {

class MemoryDevice final : public runtime::PrinterDevice {
 public:
  explicit MemoryDevice(std::string& sink) : sink_(sink) {}
  runtime::DeviceStatus write_byte(std::uint8_t byte) override {
    sink_.push_back(static_cast<char>(byte));
    return runtime::DeviceStatus::ok;
  }
  runtime::DeviceStatus finish() override { return runtime::DeviceStatus::ok; }
  void abandon() override {}

 private:
  // Refers to the platform's own `printed`, so a device must not be written to after its platform
  // is gone.
  std::string& sink_;
};

}  // namespace

MemoryPlatform::MemoryPlatform() {
  runtime::set_platform(this);
  runtime::reset_runtime_state();
  drill::reset_drill_state();
}

MemoryPlatform::~MemoryPlatform() {
  runtime::reset_runtime_state();
  runtime::set_platform(nullptr);
}

int MemoryPlatform::run_program() {
  runtime::reset_runtime_state();
  drill::reset_drill_state();
  return exit_status_of([] { runtime::start_program(drill::run_drill); });
}

void MemoryPlatform::write_standard_output(const std::uint8_t* bytes, std::size_t count) {
  standard_output.append(reinterpret_cast<const char*>(bytes), count);
}

runtime::PrinterOpenResult MemoryPlatform::open_printer(const runtime::PrinterTarget& /*target*/) {
  return {runtime::DeviceStatus::ok, std::make_unique<MemoryDevice>(printed)};
}

}  // namespace drillpad::bench
