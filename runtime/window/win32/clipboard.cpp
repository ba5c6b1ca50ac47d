#include "runtime/window/win32/clipboard.h"

#include <cstring>

#include "runtime/text/wide_text.h"
#include "runtime/window/text_boundary.h"

namespace kavoro {

namespace {

// Another program may hold it for a moment: a few tries, a little apart.
bool OpenClipboardOf(HWND owner) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

bool PutOnClipboard(HWND owner, std::string_view utf8) {
  // A text that has CR LF already (the program's own, copied as it is)
  // keeps them single.
  const std::wstring text = WideFromUtf8(LfToCrLf(CrLfToLf(utf8)));
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (!memory) return false;
  auto* copy = static_cast<wchar_t*>(GlobalLock(memory));
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  if (!OpenClipboardOf(owner)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!put) GlobalFree(memory);  // the clipboard owns it only once taken
  return put;
}

std::optional<std::string> ClipboardText(HWND owner) {
  if (!OpenClipboardOf(owner)) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(memory))) {
      text = CrLfToLf(Utf8FromWide(wide));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace kavoro
