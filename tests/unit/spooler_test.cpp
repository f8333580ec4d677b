#include "runtime/spooler.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace drillpad::runtime {
namespace {

[[maybe_unused]] void PrintTo(DeviceStatus status, std::ostream* out) {
  constexpr const char* NAMES[] = {"ok",      "unavailable", "permission_denied", "out_of_paper",
                                   "offline", "fault",       "io_error"};
  *out << NAMES[static_cast<int>(status)];
}

constexpr int IDLE = 3;
constexpr int PROCESSING = 4;
constexpr int STOPPED = 5;

struct StateCase {
  int state;
  std::vector<std::string> reasons;
  bool accepting;
  DeviceStatus expected;
};

TEST(SpoolerPrinterState, MapsOntoThePrinterFaults) {
  const StateCase cases[] = {
      {IDLE, {"none"}, true, DeviceStatus::ok},
      {PROCESSING, {"cups-waiting-for-job-completed"}, true, DeviceStatus::ok},
      {IDLE, {"none"}, false, DeviceStatus::unavailable},
      // Refusing jobs comes first: there will be no job to print.
      {STOPPED, {"media-empty-error", "paused"}, false, DeviceStatus::unavailable},
      {STOPPED, {}, true, DeviceStatus::offline},
      {STOPPED, {"paused"}, true, DeviceStatus::offline},
      {STOPPED, {"media-empty-error", "paused"}, true, DeviceStatus::out_of_paper},
      {STOPPED, {"media-needed-error"}, true, DeviceStatus::out_of_paper},
      {STOPPED, {"media-empty"}, true, DeviceStatus::out_of_paper},  // no suffix: an error
      {STOPPED, {"media-jam-error", "media-empty-error"}, true, DeviceStatus::out_of_paper},
      {STOPPED, {"media-jam-error"}, true, DeviceStatus::fault},
      {STOPPED, {"cover-open-error"}, true, DeviceStatus::fault},
      {STOPPED, {"door-open"}, true, DeviceStatus::fault},
      {STOPPED, {"offline-report", "paused"}, true, DeviceStatus::offline},
      // Conditions below error severity do not name the cause of a stop.
      {STOPPED, {"media-empty-warning"}, true, DeviceStatus::offline},
      {STOPPED, {"media-jam-report"}, true, DeviceStatus::offline},
      // A printer that is not stopped: a jam or an open cover and off-line refuse the sheet; out of
      // paper does not (the printer holds the job until it is loaded).
      {PROCESSING, {"media-jam-error"}, true, DeviceStatus::fault},
      {IDLE, {"door-open-error"}, true, DeviceStatus::fault},
      {IDLE, {"offline-report"}, true, DeviceStatus::offline},
      {IDLE, {"offline"}, true, DeviceStatus::offline},
      {PROCESSING, {"media-empty-error"}, true, DeviceStatus::ok},
      {IDLE, {"media-jam-warning", "cover-open-report"}, true, DeviceStatus::ok},
  };
  for (const StateCase& c : cases) {
    SpoolerPrinterState printer{c.state, c.reasons, c.accepting};
    std::string label = "state " + std::to_string(c.state) + (c.accepting ? "" : " rejecting");
    for (const std::string& reason : c.reasons) {
      label += " " + reason;
    }
    EXPECT_EQ(status_for_printer_state(printer), c.expected) << label;
  }
}

TEST(SpoolerDocumentFormat, PrefersPlainTextThenRawThenAutomatic) {
  struct FormatCase {
    std::vector<std::string> supported;
    std::optional<std::string_view> expected;
  };
  const FormatCase cases[] = {
      {{}, "application/octet-stream"},  // a destination that lists none
      {{"application/pdf", "application/vnd.cups-raw", "text/plain"}, "text/plain"},
      {{"application/octet-stream", "application/vnd.cups-raw"}, "application/vnd.cups-raw"},
      {{"application/pdf", "application/octet-stream"}, "application/octet-stream"},
      {{"TEXT/PLAIN"}, "text/plain"},  // media types do not depend on case
      {{"application/pdf", "image/pwg-raster", "image/urf"}, std::nullopt},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(choose_document_format(c.supported), c.expected)
        << testing::PrintToString(c.supported);
  }
}

TEST(SpoolerRequestStatus, NotAuthorisedOrForbiddenIsPermissionDenied) {
  struct IppCase {
    int ipp_status;
    DeviceStatus expected;
  };
  const IppCase cases[] = {
      {0x0401, DeviceStatus::permission_denied},  // forbidden
      {0x0402, DeviceStatus::permission_denied},  // not authenticated
      {0x0403, DeviceStatus::permission_denied},  // not authorized
      {0x1000, DeviceStatus::permission_denied},  // authentication cancelled (no password given)
      {0x0406, DeviceStatus::io_error},           // not found
      {0x0409, DeviceStatus::io_error},           // request entity too large
      {0x0506, DeviceStatus::io_error},           // not accepting jobs
      {0x0500, DeviceStatus::io_error},           // internal error (no connection)
  };
  for (const IppCase& c : cases) {
    EXPECT_EQ(status_for_ipp_error(c.ipp_status, DeviceStatus::io_error), c.expected)
        << std::hex << c.ipp_status;
  }
  EXPECT_EQ(status_for_ipp_error(0x0406, DeviceStatus::unavailable), DeviceStatus::unavailable);
}

}  // namespace
}  // namespace drillpad::runtime
