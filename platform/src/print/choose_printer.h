// The print dialog behind PrintDlgA's PD_RETURNDC: lists the printers and
// lets the user pick one, its resolution and paper. The desktop's dialog runs
// in the dialog helper program; tests and benchmarks may answer instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "print/printer_settings.h"

namespace print {

enum class DialogResult { Chosen, Cancelled, Unavailable };

// Opens on `settings` (the remembered choice); on Chosen, `settings` holds
// the new one. Unavailable: no dialog could be shown (no display, no helper).
DialogResult choose_printer(const std::vector<std::string>& printers, PrinterSettings& settings);

// Stands in for the dialog in this process until called again with an empty
// function: it gets what the dialog would get and answers as a user would.
using PrintDialogAnswer = std::function<DialogResult(const std::vector<std::string>& printers,
                                                     PrinterSettings& settings)>;
void set_print_dialog_answer(PrintDialogAnswer answer);

}  // namespace print
