#include "http/module_loading.h"

#include <windows.h>

#include <string>

#include "runtime/text/wide_text.h"

namespace kavoro::net {

std::string ProgramFolder() {
  // Paths past MAX_PATH are the \\?\ kind: the buffer grows until it holds one.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return Utf8FromWide(path.substr(0, path.find_last_of(L"\\/") + 1));
}

void* ModuleSymbol(const std::string& path, const char* symbol) {
  // Never freed: the clients it makes run its code. Loading it again only
  // counts a reference.
  const HMODULE module = LoadLibraryW(WideFromUtf8(path).c_str());
  return module ? reinterpret_cast<void*>(GetProcAddress(module, symbol)) : nullptr;
}

}  // namespace kavoro::net
