// Printer destinations that are files of the Linux file system: printer device files and
// print-to-file. Part of the platform; only `Platform::open_printer` calls these.
#pragma once

#include <string>

#include "runtime/platform.h"

namespace drillpad::runtime {

// A character device (a parallel, USB or serial printer, a terminal). Anything else is
// `unavailable`. A terminal is switched to raw output until the device is closed.
PrinterOpenResult open_device_file(const std::string& path);

// A regular file, created or emptied.
PrinterOpenResult open_output_file(const std::string& path);

}  // namespace drillpad::runtime
