// Building logical font requests for the text tests.
#pragma once

#include <windows.h>

#include <cstring>

// Sets only the fields the tests vary and leaves the rest zero. Orientation follows escapement,
// and strncpy copies at most 31 characters, so the zeroed last byte ends the name.
inline LOGFONTA make_logfont(const char* face, int height, int width = 0, int weight = FW_NORMAL,
                             int pitch_and_family = DEFAULT_PITCH, int escapement = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}
