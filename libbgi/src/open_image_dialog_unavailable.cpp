// Built in place of open_image_dialog.cpp while the platform has no common
// dialogs (no commdlg.h): readimagefile without a name then draws nothing,
// as when the dialog is cancelled.
#include <windows.h>

#include "bgi/winbgitypes.h"

bool BGI__AskImageFileName(char*, int) { return false; }
