// libcups over one connection per call, with time limits on the connection
// and on every reply. CUPS_SERVER (or the client configuration) names the
// scheduler, as for every other CUPS program.
#include "print/cups_scheduler.h"

#include "print/cups_library.h"

#include <string.h>

#include <algorithm>
#include <memory>

namespace print {

namespace {

// Every exchange starts with connect_scheduler, which fails when the library
// is missing: past it the library is there.
const CupsLibrary& cups() { return *cups_library(); }

// httpSetTimeout's callback: 0 gives up on a reply that is late.
int give_up(http_t*, void*) { return 0; }

struct HttpClose {
  void operator()(http_t* http) const { cups().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct DestFree {
  void operator()(cups_dest_t* dest) const { cups().cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

struct DinfoFree {
  void operator()(cups_dinfo_t* info) const { cups().cupsFreeDestInfo(info); }
};

Connection connect_scheduler() {
  if (!cups_library()) return Connection();
  const CupsLibrary& c = cups();
  http_t* http =
      c.httpConnect2(c.cupsServer(), c.ippPort(), nullptr, AF_UNSPEC, c.cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
  if (http) c.httpSetTimeout(http, kReplyTimeoutSeconds, give_up, nullptr);
  return Connection(http);
}

// Resolution and paper the destination asks for by default; what it does
// not say keeps the values already in `s`.
void read_defaults(http_t* http, cups_dest_t* dest, PrinterSettings& s) {
  std::unique_ptr<cups_dinfo_t, DinfoFree> info(cups().cupsCopyDestInfo(http, dest));
  if (!info) return;
  if (ipp_attribute_t* res = cups().cupsFindDestDefault(http, dest, info.get(), "printer-resolution")) {
    int y = 0;
    ipp_res_t units;
    int x = cups().ippGetResolution(res, 0, &y, &units);
    if (units == IPP_RES_PER_CM) {
      x = x * 254 / 100;
      y = y * 254 / 100;
    }
    if (x >= kLowestDpi && x <= kHighestDpi && y >= kLowestDpi && y <= kHighestDpi) {
      s.dpi_x = x;
      s.dpi_y = y;
    }
  }
  cups_size_t size;
  if (cups().cupsGetDestMediaDefault(http, dest, info.get(), 0, &size) && size.width > 0 && size.length > 0)
    s.paper = Paper{size.media, size.width, size.length, size.left, size.top, size.right, size.bottom};
}

}  // namespace

bool default_printer(PrinterSettings* out) {
  Connection http = connect_scheduler();
  if (!http) return false;
  Dest dest(cups().cupsGetNamedDest(http.get(), nullptr, nullptr));
  if (!dest) return false;
  PrinterSettings s;
  s.printer = dest->name;
  s.is_default = true;
  read_defaults(http.get(), dest.get(), s);
  *out = s;
  return true;
}

bool printer_defaults(const std::string& printer, PrinterSettings* out) {
  Connection http = connect_scheduler();
  if (!http) return false;
  Dest dest(cups().cupsGetNamedDest(http.get(), printer.c_str(), nullptr));
  if (!dest) return false;
  PrinterSettings s;
  s.printer = dest->name;
  s.is_default = dest->is_default != 0;
  read_defaults(http.get(), dest.get(), s);
  *out = s;
  return true;
}

std::vector<std::string> printer_names() {
  std::vector<std::string> names;
  Connection http = connect_scheduler();
  if (!http) return names;
  cups_dest_t* dests = nullptr;
  int count = cups().cupsGetDests2(http.get(), &dests);
  for (int i = 0; i < count; ++i)
    if (!dests[i].instance) names.emplace_back(dests[i].name);
  cups().cupsFreeDests(count, dests);
  return names;
}

bool printer_accepts_jobs(const std::string& printer) {
  Connection http = connect_scheduler();
  if (!http) return false;
  Dest dest(cups().cupsGetNamedDest(http.get(), printer.c_str(), nullptr));
  if (!dest) return false;
  const char* accepting = cups().cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  // A destination that does not say is taken at its word when the job is made.
  return !accepting || strcmp(accepting, "false") != 0;
}

bool submit_job(const std::string& printer, const std::string& title, const std::string& document,
                const char* format) {
  Connection http = connect_scheduler();
  if (!http) return false;
  int job = cups().cupsCreateJob(http.get(), printer.c_str(), title.c_str(), 0, nullptr);
  if (job <= 0) return false;
  bool sent =
      cups().cupsStartDocument(http.get(), printer.c_str(), job, title.c_str(), format, 1) == HTTP_STATUS_CONTINUE;
  for (size_t at = 0; sent && at < document.size();) {
    size_t n = std::min<size_t>(document.size() - at, 1 << 20);
    sent = cups().cupsWriteRequestData(http.get(), document.data() + at, n) == HTTP_STATUS_CONTINUE;
    at += n;
  }
  // Finishing also reads the scheduler's answer to a send that failed.
  ipp_status_t status = cups().cupsFinishDocument(http.get(), printer.c_str());
  if (sent && status <= IPP_STATUS_OK_EVENTS_COMPLETE) return true;
  // A job left without its document would wait in the queue for ever.
  Connection again = connect_scheduler();
  if (again) cups().cupsCancelJob2(again.get(), printer.c_str(), job, 0);
  return false;
}

bool paper_on_printer(const std::string& printer, Paper* paper) {
  Connection http = connect_scheduler();
  if (!http) return false;
  Dest dest(cups().cupsGetNamedDest(http.get(), printer.c_str(), nullptr));
  if (!dest) return false;
  std::unique_ptr<cups_dinfo_t, DinfoFree> info(cups().cupsCopyDestInfo(http.get(), dest.get()));
  if (!info) return false;
  cups_size_t size;
  if (!cups().cupsGetDestMediaBySize(http.get(), dest.get(), info.get(), paper->width, paper->length,
                                     CUPS_MEDIA_FLAGS_DEFAULT, &size))
    return false;
  *paper = Paper{size.media, size.width, size.length, size.left, size.top, size.right, size.bottom};
  return true;
}

}  // namespace print
