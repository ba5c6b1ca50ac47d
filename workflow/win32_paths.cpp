#include "workflow/win32_paths.h"

#include <windows.h>

#include "runtime/text/wide_text.h"

namespace kavoro {

std::wstring WidePath(std::string_view utf8) {
  std::wstring path = WideFromUtf8(utf8);
  if (path.size() < MAX_PATH || path.starts_with(LR"(\\?\)")) return path;
  // The prefix turns off the system's own clean-up of the path: "/", "."
  // and ".." are resolved here first.
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return path;
  full.resize(written);
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

std::string SystemMessage(unsigned long error) {
  wchar_t* text = nullptr;
  DWORD size = 0;
  // In English where the system has it, as the engine's other details are.
  for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                          nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (size > 0) break;
  }
  std::wstring message = size > 0 ? std::wstring(text, size) : L"error " + std::to_wstring(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return Utf8FromWide(message);
}

}  // namespace kavoro
