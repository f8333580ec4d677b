#include "runtime/spooler.h"

namespace drillpad::runtime {

// No spooler client yet: a spooler destination is reported like an absent printer.
PrinterOpenResult open_spooler(const std::string& /*destination*/) {
  return {DeviceStatus::unavailable, nullptr};
}

}  // namespace drillpad::runtime
