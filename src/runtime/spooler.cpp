#include "runtime/spooler.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "runtime/cups_api.h"

namespace drillpad::runtime {
namespace {

constexpr const char* LIBRARY_NAME = "libcups.so.2";
constexpr const char* JOB_TITLE = "DRILLPAD";
// How long a connection to the spooler or the printer may take before it counts as unreachable.
constexpr int CONNECT_TIMEOUT_MS = 30'000;
// Cancelling is a last courtesy on the way out; it must not hold the end of the program long.
constexpr int CANCEL_CONNECT_TIMEOUT_MS = 5'000;
constexpr std::size_t RESOURCE_SIZE = 1024;  // room for the resource path cupsConnectDest reports

constexpr std::string_view FORMAT_TEXT = "text/plain";
constexpr std::string_view FORMAT_RAW = "application/vnd.cups-raw";
constexpr std::string_view FORMAT_AUTO = "application/octet-stream";

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool is_printer_uri(std::string_view destination) {
  constexpr std::array<std::string_view, 2> SCHEMES = {"ipp://", "ipps://"};
  return std::any_of(SCHEMES.begin(), SCHEMES.end(), [destination](std::string_view scheme) {
    return destination.size() > scheme.size() &&
           equal_ignoring_case(destination.substr(0, scheme.size()), scheme);
  });
}

// --- The library, loaded once, at the first spooler destination.

template <typename Entry>
bool bind(void* library, const char* symbol, Entry& entry) {
  void* address = ::dlsym(library, symbol);
  if (address == nullptr) {
    return false;
  }
  entry = reinterpret_cast<Entry>(address);
  return true;
}

bool bind_all(void* library, cups::Library& lib) {
  return bind(library, "cupsGetNamedDest", lib.cupsGetNamedDest) &&
         bind(library, "cupsGetDestWithURI", lib.cupsGetDestWithURI) &&
         bind(library, "cupsFreeDests", lib.cupsFreeDests) &&
         bind(library, "cupsGetOption", lib.cupsGetOption) &&
         bind(library, "cupsConnectDest", lib.cupsConnectDest) &&
         bind(library, "cupsServer", lib.cupsServer) && bind(library, "ippPort", lib.ippPort) &&
         bind(library, "cupsEncryption", lib.cupsEncryption) &&
         bind(library, "cupsUser", lib.cupsUser) &&
         bind(library, "httpConnect2", lib.httpConnect2) &&
         bind(library, "httpClose", lib.httpClose) &&
         bind(library, "cupsLastError", lib.cupsLastError) &&
         bind(library, "cupsSetPasswordCB2", lib.cupsSetPasswordCB2) &&
         bind(library, "ippNewRequest", lib.ippNewRequest) &&
         bind(library, "ippAddString", lib.ippAddString) &&
         bind(library, "ippAddStrings", lib.ippAddStrings) &&
         bind(library, "ippAddInteger", lib.ippAddInteger) &&
         bind(library, "ippAddBoolean", lib.ippAddBoolean) &&
         bind(library, "cupsDoRequest", lib.cupsDoRequest) &&
         bind(library, "cupsSendRequest", lib.cupsSendRequest) &&
         bind(library, "cupsWriteRequestData", lib.cupsWriteRequestData) &&
         bind(library, "cupsGetResponse", lib.cupsGetResponse) &&
         bind(library, "ippFindAttribute", lib.ippFindAttribute) &&
         bind(library, "ippGetCount", lib.ippGetCount) &&
         bind(library, "ippGetString", lib.ippGetString) &&
         bind(library, "ippGetInteger", lib.ippGetInteger) &&
         bind(library, "ippGetBoolean", lib.ippGetBoolean) &&
         bind(library, "ippDelete", lib.ippDelete);
}

// A printing program has no business prompting for passwords: a destination that wants one
// refuses the job, and the run reports that it was not permitted.
extern "C" const char* refuse_password(const char* /*prompt*/, cups::Http* /*http*/,
                                       const char* /*method*/, const char* /*resource*/,
                                       void* /*user_data*/) {
  return nullptr;
}

// The library's entry points, or nullptr when it is not installed (or not the library we know).
// It stays loaded to the end of the process.
const cups::Library* load_library() {
  static cups::Library lib{};
  static bool tried = false;
  static bool loaded = false;
  if (!tried) {
    tried = true;
    void* library = ::dlopen(LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    loaded = library != nullptr && bind_all(library, lib);
    if (loaded) {
      lib.cupsSetPasswordCB2(refuse_password, nullptr);
    }
  }
  return loaded ? &lib : nullptr;
}

// --- Owners of the library's objects.

struct DestFree {
  const cups::Library* lib;
  void operator()(cups::Dest* dest) const { lib->cupsFreeDests(1, dest); }
};
struct HttpClose {
  const cups::Library* lib;
  void operator()(cups::Http* http) const { lib->httpClose(http); }
};
struct IppDelete {
  const cups::Library* lib;
  void operator()(cups::Ipp* ipp) const { lib->ippDelete(ipp); }
};
using DestPtr = std::unique_ptr<cups::Dest, DestFree>;
using HttpPtr = std::unique_ptr<cups::Http, HttpClose>;
using IppPtr = std::unique_ptr<cups::Ipp, IppDelete>;

bool is_ipp_error(int ipp_status) {
  return ipp_status >= cups::IPP_STATUS_ERROR_BAD_REQUEST;
}

DeviceStatus status_for_http_error(int http_status, DeviceStatus otherwise) {
  switch (http_status) {
    case cups::HTTP_STATUS_UNAUTHORIZED:
    case cups::HTTP_STATUS_FORBIDDEN:
    case cups::HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED:
      return DeviceStatus::permission_denied;
    default:
      return otherwise;
  }
}

// The path of a URI: "ipp://host:631/printers/x" gives "/printers/x".
std::string path_of(std::string_view uri) {
  const std::size_t authority = uri.find("://");
  if (authority == std::string_view::npos) {
    return "/";
  }
  const std::size_t path = uri.find('/', authority + 3);
  return path == std::string_view::npos ? std::string("/") : std::string(uri.substr(path));
}

// Where the requests about one destination go. Every request names the destination by its
// printer URI and is posted to the resource over the connection.
struct Endpoint {
  std::string printer_uri;  // the spooler's URI of its queue, or the printer URI given
  std::string resource;
  HttpPtr http;
};

// A connection to the printer itself for a printer URI, to the spooler otherwise. Each request
// is made here, over a connection of our own, so that the library never puts a queue of its own
// making between the sheet and the printer.
HttpPtr connect(const cups::Library& lib, cups::Dest* dest, bool by_uri, int timeout_ms) {
  if (by_uri) {
    std::array<char, RESOURCE_SIZE> resource{};
    return HttpPtr(lib.cupsConnectDest(dest, cups::DEST_FLAGS_DEVICE, timeout_ms, nullptr,
                                       resource.data(), resource.size(), nullptr, nullptr),
                   HttpClose{&lib});
  }
  return HttpPtr(
      lib.httpConnect2(lib.cupsServer(), lib.ippPort(), nullptr, cups::ADDRESS_FAMILY_ANY,
                       lib.cupsEncryption(), 1, timeout_ms, nullptr),
      HttpClose{&lib});
}

// A request about the destination, from this user.
IppPtr new_request(const cups::Library& lib, int operation, const Endpoint& endpoint) {
  IppPtr request(lib.ippNewRequest(operation), IppDelete{&lib});
  lib.ippAddString(request.get(), cups::IPP_TAG_OPERATION, cups::IPP_TAG_URI, "printer-uri",
                   nullptr, endpoint.printer_uri.c_str());
  lib.ippAddString(request.get(), cups::IPP_TAG_OPERATION, cups::IPP_TAG_NAME,
                   "requesting-user-name", nullptr, lib.cupsUser());
  return request;
}

// Sends `request` and returns the response; `ipp_status` is its status, or the failure's.
IppPtr send_request(const cups::Library& lib, const Endpoint& endpoint, IppPtr request,
                    int& ipp_status) {
  // The library frees the request.
  IppPtr response(
      lib.cupsDoRequest(endpoint.http.get(), request.release(), endpoint.resource.c_str()),
      IppDelete{&lib});
  ipp_status = lib.cupsLastError();
  if (response == nullptr && !is_ipp_error(ipp_status)) {
    ipp_status = cups::IPP_STATUS_ERROR_INTERNAL;
  }
  return response;
}

// What the destination says about itself before a job is made.
struct DestinationReport {
  DeviceStatus status = DeviceStatus::unavailable;  // of the request
  SpoolerPrinterState printer;
  std::vector<std::string> formats;  // document-format-supported
};

std::vector<std::string> strings_of(const cups::Library& lib, cups::Attribute* attribute) {
  std::vector<std::string> values;
  const int count = attribute != nullptr ? lib.ippGetCount(attribute) : 0;
  for (int i = 0; i < count; ++i) {
    if (const char* value = lib.ippGetString(attribute, i, nullptr)) {
      values.emplace_back(value);
    }
  }
  return values;
}

DestinationReport ask_destination(const cups::Library& lib, const Endpoint& endpoint) {
  static constexpr std::array<const char*, 4> WANTED = {"printer-state", "printer-state-reasons",
                                                        "printer-is-accepting-jobs",
                                                        "document-format-supported"};
  IppPtr request = new_request(lib, cups::IPP_OP_GET_PRINTER_ATTRIBUTES, endpoint);
  lib.ippAddStrings(request.get(), cups::IPP_TAG_OPERATION, cups::IPP_TAG_KEYWORD,
                    "requested-attributes", static_cast<int>(WANTED.size()), nullptr,
                    WANTED.data());
  int ipp_status = 0;
  const IppPtr response = send_request(lib, endpoint, std::move(request), ipp_status);
  DestinationReport report;
  if (is_ipp_error(ipp_status)) {
    report.status = status_for_ipp_error(ipp_status, DeviceStatus::unavailable);
    return report;
  }
  report.status = DeviceStatus::ok;
  cups::Ipp* attributes = response.get();
  if (cups::Attribute* state =
          lib.ippFindAttribute(attributes, "printer-state", cups::IPP_TAG_ZERO)) {
    report.printer.state = lib.ippGetInteger(state, 0);
  }
  report.printer.reasons = strings_of(
      lib, lib.ippFindAttribute(attributes, "printer-state-reasons", cups::IPP_TAG_ZERO));
  if (cups::Attribute* accepting =
          lib.ippFindAttribute(attributes, "printer-is-accepting-jobs", cups::IPP_TAG_ZERO)) {
    report.printer.accepting_jobs = lib.ippGetBoolean(accepting, 0) != 0;
  }
  report.formats = strings_of(
      lib, lib.ippFindAttribute(attributes, "document-format-supported", cups::IPP_TAG_ZERO));
  return report;
}

// Create-Job: the job's id, or 0 with `status` set.
int create_job(const cups::Library& lib, const Endpoint& endpoint, DeviceStatus& status) {
  IppPtr request = new_request(lib, cups::IPP_OP_CREATE_JOB, endpoint);
  lib.ippAddString(request.get(), cups::IPP_TAG_OPERATION, cups::IPP_TAG_NAME, "job-name", nullptr,
                   JOB_TITLE);
  int ipp_status = 0;
  const IppPtr response = send_request(lib, endpoint, std::move(request), ipp_status);
  cups::Attribute* job_id =
      is_ipp_error(ipp_status)
          ? nullptr
          : lib.ippFindAttribute(response.get(), "job-id", cups::IPP_TAG_INTEGER);
  if (job_id == nullptr || lib.ippGetInteger(job_id, 0) <= 0) {
    status = status_for_ipp_error(ipp_status, DeviceStatus::unavailable);
    return 0;
  }
  return lib.ippGetInteger(job_id, 0);
}

// Send-Document, the job's only and last document; its bytes follow as the request's body.
DeviceStatus start_document(const cups::Library& lib, const Endpoint& endpoint, int job_id,
                            const std::string& format) {
  IppPtr request = new_request(lib, cups::IPP_OP_SEND_DOCUMENT, endpoint);
  lib.ippAddInteger(request.get(), cups::IPP_TAG_OPERATION, cups::IPP_TAG_INTEGER, "job-id",
                    job_id);
  lib.ippAddString(request.get(), cups::IPP_TAG_OPERATION, cups::IPP_TAG_NAME, "document-name",
                   nullptr, JOB_TITLE);
  lib.ippAddString(request.get(), cups::IPP_TAG_OPERATION, cups::IPP_TAG_MIMETYPE,
                   "document-format", nullptr, format.c_str());
  lib.ippAddBoolean(request.get(), cups::IPP_TAG_OPERATION, "last-document", 1);
  const int http_status = lib.cupsSendRequest(endpoint.http.get(), request.get(),
                                              endpoint.resource.c_str(), cups::LENGTH_VARIABLE);
  return http_status == cups::HTTP_STATUS_CONTINUE
             ? DeviceStatus::ok
             : status_for_http_error(http_status, DeviceStatus::io_error);
}

// One job with one document, open for the sheet's bytes.
class SpoolerJob final : public PrinterDevice {
 public:
  SpoolerJob(const cups::Library& lib, DestPtr dest, bool by_uri, Endpoint endpoint, int job_id)
      : lib_(lib),
        dest_(std::move(dest)),
        by_uri_(by_uri),
        endpoint_(std::move(endpoint)),
        job_id_(job_id) {}
  ~SpoolerJob() override { cancel(); }
  SpoolerJob(const SpoolerJob&) = delete;
  SpoolerJob& operator=(const SpoolerJob&) = delete;

  DeviceStatus write_byte(std::uint8_t byte) override {
    if (endpoint_.http == nullptr || job_id_ == 0) {
      return DeviceStatus::io_error;
    }
    // One byte per call: what the library does with it is its own affair, we keep nothing back.
    const char data = static_cast<char>(byte);
    const int http_status = lib_.cupsWriteRequestData(endpoint_.http.get(), &data, 1);
    handle_pending_interrupt();
    return http_status == cups::HTTP_STATUS_CONTINUE ? DeviceStatus::ok : DeviceStatus::io_error;
  }

  DeviceStatus finish() override {
    if (endpoint_.http == nullptr || job_id_ == 0) {
      return DeviceStatus::io_error;
    }
    const IppPtr response(lib_.cupsGetResponse(endpoint_.http.get(), endpoint_.resource.c_str()),
                          IppDelete{&lib_});
    const int ipp_status = lib_.cupsLastError();
    if (response != nullptr && !is_ipp_error(ipp_status)) {
      job_id_ = 0;  // accepted: the spooler prints it from here on
      endpoint_.http.reset();
      handle_pending_interrupt();
      return DeviceStatus::ok;
    }
    cancel();
    handle_pending_interrupt();
    return status_for_ipp_error(ipp_status, DeviceStatus::io_error);
  }

  void abandon() override { cancel(); }

 private:
  // Cancels the job unless the spooler has accepted it whole. The connection may be in the middle
  // of the document: it is dropped first, so that no more of the sheet arrives, and the job is
  // cancelled over a new one.
  void cancel() {
    if (job_id_ == 0) {
      return;
    }
    const int job_id = std::exchange(job_id_, 0);
    endpoint_.http = connect(lib_, dest_.get(), by_uri_, CANCEL_CONNECT_TIMEOUT_MS);
    if (endpoint_.http == nullptr) {
      return;
    }
    IppPtr request = new_request(lib_, cups::IPP_OP_CANCEL_JOB, endpoint_);
    lib_.ippAddInteger(request.get(), cups::IPP_TAG_OPERATION, cups::IPP_TAG_INTEGER, "job-id",
                       job_id);
    int ipp_status = 0;
    send_request(lib_, endpoint_, std::move(request), ipp_status);
    endpoint_.http.reset();
  }

  const cups::Library& lib_;
  DestPtr dest_;
  bool by_uri_;
  Endpoint endpoint_;
  int job_id_;
};

}  // namespace

DeviceStatus status_for_printer_state(const SpoolerPrinterState& printer) {
  if (!printer.accepting_jobs) {
    return DeviceStatus::unavailable;
  }
  bool paper_out = false;
  bool fault = false;
  bool offline = false;
  for (const std::string& reason : printer.reasons) {
    std::string_view keyword = reason;
    bool at_error = true;
    for (const std::string_view suffix : {"-error", "-warning", "-report"}) {
      if (keyword.ends_with(suffix)) {
        at_error = suffix == "-error";
        keyword.remove_suffix(suffix.size());
        break;
      }
    }
    if (keyword == "offline") {
      offline = true;
    } else if (!at_error) {
      continue;
    } else if (keyword == "media-empty" || keyword == "media-needed") {
      paper_out = true;
    } else if (keyword == "media-jam" || keyword == "cover-open" || keyword == "door-open") {
      fault = true;
    }
  }
  if (printer.state == cups::IPP_PSTATE_STOPPED) {
    if (paper_out) {
      return DeviceStatus::out_of_paper;
    }
    return fault ? DeviceStatus::fault : DeviceStatus::offline;
  }
  if (fault) {
    return DeviceStatus::fault;
  }
  return offline ? DeviceStatus::offline : DeviceStatus::ok;
}

std::optional<std::string_view> choose_document_format(std::span<const std::string> supported) {
  if (supported.empty()) {
    return FORMAT_AUTO;
  }
  for (const std::string_view format : {FORMAT_TEXT, FORMAT_RAW, FORMAT_AUTO}) {
    if (std::ranges::any_of(supported,
                            [&](const std::string& s) { return equal_ignoring_case(s, format); })) {
      return format;
    }
  }
  return std::nullopt;
}

DeviceStatus status_for_ipp_error(int ipp_status, DeviceStatus otherwise) {
  switch (ipp_status) {
    case cups::IPP_STATUS_ERROR_FORBIDDEN:
    case cups::IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case cups::IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case cups::IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return DeviceStatus::permission_denied;
    default:
      return otherwise;
  }
}

PrinterOpenResult open_spooler(const std::string& destination) {
  const cups::Library* loaded = load_library();
  if (loaded == nullptr) {
    return {DeviceStatus::unavailable, nullptr};
  }
  const cups::Library& lib = *loaded;

  // The destination, found as the spooler's own commands find it.
  const bool by_uri = is_printer_uri(destination);
  DestPtr dest(by_uri ? lib.cupsGetDestWithURI(nullptr, destination.c_str())
                      : lib.cupsGetNamedDest(
                            nullptr, destination.empty() ? nullptr : destination.c_str(), nullptr),
               DestFree{&lib});
  if (dest == nullptr) {
    return {status_for_ipp_error(lib.cupsLastError(), DeviceStatus::unavailable), nullptr};
  }
  const char* printer_uri = lib.cupsGetOption(by_uri ? "device-uri" : "printer-uri-supported",
                                              dest->num_options, dest->options);
  if (printer_uri == nullptr) {
    return {DeviceStatus::unavailable, nullptr};
  }
  Endpoint endpoint{printer_uri, path_of(printer_uri),
                    connect(lib, dest.get(), by_uri, CONNECT_TIMEOUT_MS)};
  handle_pending_interrupt();
  if (endpoint.http == nullptr) {
    return {status_for_ipp_error(lib.cupsLastError(), DeviceStatus::unavailable), nullptr};
  }

  const DestinationReport report = ask_destination(lib, endpoint);
  handle_pending_interrupt();  // the last moment at which no job exists yet
  if (report.status != DeviceStatus::ok) {
    return {report.status, nullptr};
  }
  if (const DeviceStatus state = status_for_printer_state(report.printer);
      state != DeviceStatus::ok) {
    return {state, nullptr};
  }
  const std::optional<std::string_view> format = choose_document_format(report.formats);
  if (!format) {
    return {DeviceStatus::unavailable, nullptr};  // it cannot print a text sheet
  }

  DeviceStatus refused = DeviceStatus::unavailable;
  const int job_id = create_job(lib, endpoint, refused);
  if (job_id == 0) {
    return {refused, nullptr};
  }
  // From here on the job is owned by `job`: any way out cancels it until it is accepted.
  const DeviceStatus started = start_document(lib, endpoint, job_id, std::string(*format));
  auto job =
      std::make_unique<SpoolerJob>(lib, std::move(dest), by_uri, std::move(endpoint), job_id);
  if (started != DeviceStatus::ok) {
    job->abandon();
    return {started, nullptr};
  }
  return {DeviceStatus::ok, std::move(job)};
}

}  // namespace drillpad::runtime
