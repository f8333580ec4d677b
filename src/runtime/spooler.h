// The print spooler as a printer destination. Part of the platform; only `Platform::open_printer`
// calls this.
#pragma once

#include <string>

#include "runtime/platform.h"

namespace drillpad::runtime {

// A spooler queue by name or printer URI; the empty name is the spooler's default destination.
PrinterOpenResult open_spooler(const std::string& destination);

}  // namespace drillpad::runtime
