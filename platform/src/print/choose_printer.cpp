// Who answers the print dialog: a stand-in set by a test or benchmark, else
// the desktop's print dialog in the dialog helper program.
#include "print/choose_printer.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "dialogs/dialog_helper.h"
#include "print/cups_library.h"
#include "print/cups_scheduler.h"

namespace print {

namespace {
std::mutex answer_lock;
PrintDialogAnswer& stand_in() {
  static PrintDialogAnswer* answer = new PrintDialogAnswer;  // outlives static clean-up at exit
  return *answer;
}

std::string field(const dialogs::Fields& fields, const std::string& key) {
  for (const auto& [k, v] : fields)
    if (k == key) return v;
  return {};
}

// A whole number the helper answered; `fallback` when it said none.
int number(const dialogs::Fields& fields, const std::string& key, int fallback) {
  const std::string text = field(fields, key);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return (*end || value < 0 || value > 1000000) ? fallback : static_cast<int>(value);
}

// The chosen paper under its PWG name as CUPS spells it (GTK answers short
// names such as "iso_a4"); a size CUPS does not know gets a custom name.
std::string pwg_name(int width, int length, const std::string& gtk_name) {
  const CupsLibrary* cups = cups_library();
  if (pwg_media_t* media = cups ? cups->pwgMediaForSize(width, length) : nullptr) return media->pwg;
  return gtk_name;
}

DialogResult ask_desktop_dialog(const std::vector<std::string>& printers, PrinterSettings& settings) {
  const dialogs::Fields request = {{"dialog", "print"},
                                   {"printer", settings.printer},
                                   {"dpi-x", std::to_string(settings.dpi_x)},
                                   {"dpi-y", std::to_string(settings.dpi_y)},
                                   {"paper", settings.paper.name},
                                   {"paper-width", std::to_string(settings.paper.width)},
                                   {"paper-length", std::to_string(settings.paper.length)}};
  dialogs::Fields answer;
  if (!dialogs::run_dialog_helper(request, answer)) return DialogResult::Unavailable;
  if (answer.front().first == "cancel") return DialogResult::Cancelled;
  if (answer.front().first != "ok") return DialogResult::Unavailable;  // "error ...": no dialog was shown

  // Only a printer the scheduler listed can take the job.
  const std::string printer = field(answer, "printer");
  if (std::find(printers.begin(), printers.end(), printer) == printers.end()) return DialogResult::Unavailable;
  PrinterSettings chosen = settings;
  // Another printer starts from its own resolution and paper.
  if (printer != settings.printer) {
    chosen = PrinterSettings{};
    chosen.printer = printer;
    printer_defaults(printer, &chosen);
  }
  // The dialog names a resolution only for printers that offer one.
  const int dpi_x = number(answer, "dpi-x", chosen.dpi_x), dpi_y = number(answer, "dpi-y", chosen.dpi_y);
  if (dpi_x >= kLowestDpi && dpi_x <= kHighestDpi && dpi_y >= kLowestDpi && dpi_y <= kHighestDpi) {
    chosen.dpi_x = dpi_x;
    chosen.dpi_y = dpi_y;
  }
  const int width = number(answer, "paper-width", 0), length = number(answer, "paper-length", 0);
  if (width > 0 && length > 0) {
    Paper paper;
    paper.width = width;
    paper.length = length;
    // CUPS names the paper and its margins for this printer; a size it does
    // not list keeps the whole sheet, under the PWG name for its size.
    if (!paper_on_printer(printer, &paper)) paper.name = pwg_name(width, length, field(answer, "paper"));
    chosen.paper = paper;
  }
  settings = chosen;
  return DialogResult::Chosen;
}
}  // namespace

void set_print_dialog_answer(PrintDialogAnswer answer) {
  std::lock_guard<std::mutex> hold(answer_lock);
  stand_in() = std::move(answer);
}

DialogResult choose_printer(const std::vector<std::string>& printers, PrinterSettings& settings) {
  PrintDialogAnswer answer;
  {
    std::lock_guard<std::mutex> hold(answer_lock);
    answer = stand_in();
  }
  if (answer) return answer(printers, settings);
  return ask_desktop_dialog(printers, settings);
}

}  // namespace print
