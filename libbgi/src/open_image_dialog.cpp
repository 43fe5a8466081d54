// readimagefile's open dialog, through the common dialogs.
#include <windows.h>
#include <commdlg.h>

#include "bgi/winbgitypes.h"

bool BGI__AskImageFileName(char* name, int size) {
    OPENFILENAMEA ofn;
    ZeroMemory(&ofn, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    // description, NUL, pattern, and the final double NUL
    ofn.lpstrFilter = "Image files (*.bmp, *.gif, *.jpg, *.ico, *.emf, *.wmf)\0*.BMP;*.GIF;*.JPG;*.ICO;*.EMF;*.WMF\0\0";
    ofn.lpstrFile = name;
    ofn.nMaxFile = static_cast<DWORD>(size);
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    return GetOpenFileNameA(&ofn) != FALSE;
}
