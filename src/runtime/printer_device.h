// Printer destinations that are files of the Linux file system: printer device files and
// print-to-file. Part of the platform; only `Platform::open_printer` calls these.
//
// Both hand every byte to the kernel in a write of its own and map what the kernel says onto a
// `DeviceStatus`. Interrupted calls are retried after `handle_pending_interrupt`. A destination
// that takes nothing for `PRINTER_STALL_DEADLINE` counts as off-line.
#pragma once

#include <chrono>
#include <string>

#include "runtime/platform.h"

namespace drillpad::runtime {

// How long one byte may wait for a printer that accepts nothing (EAGAIN, or a write of nothing)
// before the printer is reported off-line.
inline constexpr std::chrono::milliseconds PRINTER_STALL_DEADLINE{30'000};

// A character device (a parallel, USB or serial printer, a terminal); anything else is
// `unavailable`. The device is opened without waiting (no carrier wait on a serial line, no
// blocking write): a printer that is not ready is waited for, up to the deadline, by the write.
// A terminal is switched to raw output (no output processing, so CR LF and the form feed pass
// unchanged) until the device is closed. A parallel or USB printer port is asked to report faults
// instead of waiting for them to clear; on an I/O error its status lines tell paper out, off-line
// and a fault apart.
//
// Open: no such device, no driver, not a character device: `unavailable`; no permission,
// read-only, busy: `permission_denied`.
// Write: out of space (ENOSPC): `out_of_paper`; I/O error: by the port status, otherwise
// `io_error`; device gone (ENODEV, ENXIO): `unavailable`; stalled past the deadline: `offline`
// (or the fault the port status shows); anything else: `io_error`.
PrinterOpenResult open_device_file(const std::string& path);

// A file, created or emptied. Open: no permission, read-only, busy: `permission_denied`; a full
// disk: `io_error`; a missing directory and the rest: `unavailable`. Every write failure, a full
// disk included, is `io_error`. After a failure the file keeps the bytes written before it.
PrinterOpenResult open_output_file(const std::string& path);

}  // namespace drillpad::runtime
