// CreateFontA and CreateFontIndirectA: font objects in GDI's handle table
// carrying their LOGFONTA; the face is mapped when the font is first used.
#include <cstring>

#include "text/font_objects.h"

namespace text {

std::shared_ptr<const Font> font_of(gdi::FontObject* object) {
  if (!object) return nullptr;
  // Several DCs on several threads may hold one font: the realised font is
  // published once, atomically.
  std::shared_ptr<void> known = std::atomic_load(&object->data);
  if (known) return std::static_pointer_cast<const Font>(known);
  std::shared_ptr<const Font> font = Font::realise(object->logfont);
  if (font) std::atomic_store(&object->data, std::const_pointer_cast<void>(std::static_pointer_cast<const void>(font)));
  return font;
}

}  // namespace text

HFONT WINAPI CreateFontIndirectA(CONST LOGFONTA* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* font = new gdi::FontObject;
  font->logfont = *lplf;
  font->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  uint32_t handle = gdi::register_object(font);
  return handle ? static_cast<HFONT>(reinterpret_cast<void*>(static_cast<uintptr_t>(handle))) : nullptr;
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                         DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic != 0);
  lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  // A face name longer than LF_FACESIZE - 1 characters is cut, as the structure holds no more.
  if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}
