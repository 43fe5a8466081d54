// Who answers the print dialog: a stand-in set by a test or benchmark, else
// the desktop's dialog.
#include "print/choose_printer.h"

#include <mutex>

namespace print {

namespace {
std::mutex answer_lock;
PrintDialogAnswer& stand_in() {
  static PrintDialogAnswer* answer = new PrintDialogAnswer;  // outlives static clean-up at exit
  return *answer;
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
  // The desktop's print dialog is shown by the dialog helper program; until
  // this area asks it, there is no dialog to show and the caller gets FALSE.
  return DialogResult::Unavailable;
}

}  // namespace print
