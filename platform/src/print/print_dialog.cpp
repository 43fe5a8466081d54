// PrintDlgA: the default printer (PD_RETURNDEFAULT) or the print dialog,
// the choice written to new device-mode and device-names blocks, and with
// PD_RETURNDC a printer DC for it.
#include <windows.h>

#include "dialogs/dialog_helper.h"
#include "print/choose_printer.h"
#include "print/cups_scheduler.h"
#include "print/printer_dc.h"

namespace {

// CommDlgExtendedError after the call: 0 for success and for a cancelled
// dialog, as the reference has it.
BOOL fail(DWORD code) {
  dialogs::set_dialog_error(code);
  return FALSE;
}

// Replaces the record's blocks with ones for `settings` and makes the DC
// asked for. Nothing in the record changes when that fails.
BOOL hand_back(PRINTDLGA* pd, const print::PrinterSettings& settings) {
  HGLOBAL devmode = print::devmode_block(settings);
  HGLOBAL devnames = print::devnames_block(settings);
  HDC dc = nullptr;
  if (devmode && devnames && (pd->Flags & (PD_RETURNDC | PD_RETURNIC))) dc = print::create_printer_dc(settings);
  if (!devmode || !devnames || ((pd->Flags & (PD_RETURNDC | PD_RETURNIC)) && !dc)) {
    if (devmode) GlobalFree(devmode);
    if (devnames) GlobalFree(devnames);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return fail(CDERR_MEMALLOCFAILURE);
  }
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  pd->hDevMode = devmode;
  pd->hDevNames = devnames;
  if (dc) pd->hDC = dc;
  dialogs::set_dialog_error(0);
  return TRUE;
}

}  // namespace

BOOL WINAPI PrintDlgA(LPPRINTDLGA pd) {
  if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return fail(CDERR_STRUCTSIZE);
  }
  print::PrinterSettings settings;
  if (pd->Flags & PD_RETURNDEFAULT) {
    // The reference asks for empty handles here: a filled one would be lost.
    if (pd->hDevMode || pd->hDevNames) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return fail(PDERR_RETDEFFAILURE);
    }
    if (!print::default_printer(&settings)) return fail(PDERR_NODEFAULTPRN);
    return hand_back(pd, settings);
  }

  // The dialog opens on the remembered printer, else on the default one.
  if (!print::settings_from_blocks(pd->hDevMode, pd->hDevNames, &settings)) print::default_printer(&settings);
  std::vector<std::string> printers = print::printer_names();
  if (printers.empty()) return fail(PDERR_NODEFAULTPRN);  // nothing to choose from
  switch (print::choose_printer(printers, settings)) {
    case print::DialogResult::Chosen:
      break;
    case print::DialogResult::Cancelled:
      return fail(0);
    case print::DialogResult::Unavailable:
      return fail(CDERR_DIALOGFAILURE);  // no display, or the dialog helper could not run
  }
  return hand_back(pd, settings);
}
