/*
 * Picks the forms' font face by asking GDI whether each candidate family exists, and makes and
 * caches one window's fonts. A requested height is scaled from 96 DPI to the window's DPI; height
 * 0 takes the system message font at that DPI.
 */
#include "runtime/window/win32/control_fonts.h"

#include "runtime/window/win32/dpi_scale.h"

namespace kavoro {

namespace {

// Returning 0 stops the enumeration at the first match, since one hit is enough.
int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool SystemHasFace(HDC dc, const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

LOGFONTW MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  // If the query fails, a 12-pixel font at 96 DPI in the default face stands in instead, for
  // example lfHeight -15 at 120 DPI.
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
    metrics.lfMessageFont = {};
    metrics.lfMessageFont.lfHeight = -ScaleToDpi(12, dpi);
    metrics.lfMessageFont.lfCharSet = DEFAULT_CHARSET;
  }
  return metrics.lfMessageFont;
}

}  // namespace

std::wstring ChooseFormFace() {
  HDC screen = GetDC(nullptr);
  std::wstring face;
  for (const wchar_t* candidate : {L"SimSun", L"Microsoft YaHei"}) {
    if (SystemHasFace(screen, candidate)) {
      face = candidate;
      break;
    }
  }
  ReleaseDC(nullptr, screen);
  if (face.empty()) face = MessageFont(USER_DEFAULT_SCREEN_DPI).lfFaceName;
  return face;
}

HFONT WindowFonts::Font(int pixelHeight, bool underline) {
  for (const Made& made : made_) {
    if (made.pixelHeight == pixelHeight && made.underline == underline) return made.font.get();
  }
  LOGFONTW font = MessageFont(dpi_);
  // A negative lfHeight asks for the character height rather than the cell height: 12 at 144 DPI
  // gives -18.
  if (pixelHeight > 0) {
    font = {};
    font.lfHeight = -ScaleToDpi(pixelHeight, dpi_);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, face_.c_str(), LF_FACESIZE);
  }
  font.lfUnderline = underline ? TRUE : FALSE;
  made_.push_back({pixelHeight, underline, FontHandle(CreateFontIndirectW(&font))});
  return made_.back().font.get();
}

}  // namespace kavoro
