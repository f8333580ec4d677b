// The print spooler (CUPS) as a printer destination. Part of the platform; only
// `Platform::open_printer` calls `open_spooler`.
//
// The client library, libcups.so.2, is loaded with dlopen when a spooler destination is opened,
// that is at the first byte of the sheet; a run that prints elsewhere, or not at all, never loads
// it, and a machine without it runs everything else.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform.h"

namespace drillpad::runtime {

// Opens a spooler destination and starts a job on it: the destination is looked up, its state is
// checked, a job titled "DRILLPAD" is created and one document started. Each byte is then handed to
// the spooler by its own write; `finish` ends the document (the run is done once the spooler has
// accepted the job, not when the paper is out) and `abandon` cancels the job.
//
// `destination` is a queue name, an ipp:// or ipps:// printer URI (a network printer without a
// local queue), or empty for the default destination, chosen as the spooler's own commands choose
// it: LPDEST, PRINTER, the lpoptions files, the server's default. The server is the one the client
// configuration names (CUPS_SERVER, client.conf). No password is ever asked for: a destination
// that wants one is `permission_denied`.
PrinterOpenResult open_spooler(const std::string& destination);

// What the spooler reports about a destination before a job is made.
struct SpoolerPrinterState {
  int state = 3;                     // printer-state: 3 idle, 4 processing, 5 stopped
  std::vector<std::string> reasons;  // printer-state-reasons keywords, as reported
  bool accepting_jobs = true;        // printer-is-accepting-jobs
};

// The status a destination in `printer` gives at the first byte: `unavailable` when it does not
// accept jobs; when stopped, `out_of_paper` for media empty or needed, `fault` for a jam or an
// open cover or door, `offline` otherwise; when not stopped, `fault` for a jam or an open cover or
// door and `offline` when off-line; `ok` otherwise. A reason counts at error severity only (no
// suffix, or "-error"), except off-line, which the spooler's backends report as "offline-report".
DeviceStatus status_for_printer_state(const SpoolerPrinterState& printer);

// The document format the sheet is sent in, from the destination's document-format-supported:
// text/plain, so that an ordinary printer gets the spooler's text filter and a raw queue the bytes
// as they are; else the spooler's raw format; else application/octet-stream, also when the
// destination lists no formats. nullopt when it takes none of these.
std::optional<std::string_view> choose_document_format(std::span<const std::string> supported);

// The status that a failed spooler request stands for, from its IPP status (the library's last
// error): `permission_denied` when not authorised or forbidden, otherwise `otherwise`.
DeviceStatus status_for_ipp_error(int ipp_status, DeviceStatus otherwise);

}  // namespace drillpad::runtime
