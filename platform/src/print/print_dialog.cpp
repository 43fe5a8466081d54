// PrintDlgA: the default printer (PD_RETURNDEFAULT) or the print dialog,
// the choice written to new device-mode and device-names blocks, and with
// PD_RETURNDC a printer DC for it.
#include <windows.h>

#include "print/choose_printer.h"
#include "print/cups_scheduler.h"
#include "print/printer_dc.h"

namespace {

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
    return FALSE;
  }
  if (pd->hDevMode) GlobalFree(pd->hDevMode);
  if (pd->hDevNames) GlobalFree(pd->hDevNames);
  pd->hDevMode = devmode;
  pd->hDevNames = devnames;
  if (dc) pd->hDC = dc;
  return TRUE;
}

}  // namespace

BOOL WINAPI PrintDlgA(LPPRINTDLGA pd) {
  if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  print::PrinterSettings settings;
  if (pd->Flags & PD_RETURNDEFAULT) {
    // The reference asks for empty handles here: a filled one would be lost.
    if (pd->hDevMode || pd->hDevNames) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (!print::default_printer(&settings)) return FALSE;
    return hand_back(pd, settings);
  }

  // The dialog opens on the remembered printer, else on the default one.
  if (!print::settings_from_blocks(pd->hDevMode, pd->hDevNames, &settings)) print::default_printer(&settings);
  std::vector<std::string> printers = print::printer_names();
  if (printers.empty()) return FALSE;  // nothing to choose from
  if (print::choose_printer(printers, settings) != print::DialogResult::Chosen) return FALSE;
  return hand_back(pd, settings);
}
