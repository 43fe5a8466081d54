// The CUPS scheduler as the print area uses it: which printers there are,
// which is the default, and handing over a finished document as one job.
// Every exchange has a time limit, so a scheduler that does not answer makes
// the call fail instead of hanging.
#pragma once

#include <string>
#include <vector>

#include "print/printer_settings.h"

namespace print {

constexpr int kConnectTimeoutMs = 5000;
constexpr double kReplyTimeoutSeconds = 10.0;

// The default destination with its resolution and paper; false when the
// scheduler cannot be reached or names no default.
bool default_printer(PrinterSettings* out);

// Names of every destination; empty when the scheduler cannot be reached.
std::vector<std::string> printer_names();

// The printer's own resolution and paper, for a printer just picked; false
// when the scheduler does not know it.
bool printer_defaults(const std::string& printer, PrinterSettings* out);

// The paper of this size as the printer knows it: its PWG name and the
// margins it cannot reach; false when the printer does not list the size.
bool paper_on_printer(const std::string& printer, Paper* paper);

// True when the scheduler answers and the printer takes jobs now.
bool printer_accepts_jobs(const std::string& printer);

// Creates one job titled `title` holding `document` (of MIME type `format`);
// false, with nothing left queued, when the scheduler refuses or fails.
bool submit_job(const std::string& printer, const std::string& title, const std::string& document,
                const char* format);

}  // namespace print
