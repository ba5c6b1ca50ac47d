#include "http/module_loading.h"

#include <windows.h>

#include <string>

namespace kavoro::net {
namespace {

std::wstring Utf16(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string Utf8(const std::wstring& utf16) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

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
  return Utf8(path.substr(0, path.find_last_of(L"\\/") + 1));
}

void* ModuleSymbol(const std::string& path, const char* symbol) {
  // Never freed: the clients it makes run its code. Loading it again only
  // counts a reference.
  const HMODULE module = LoadLibraryW(Utf16(path).c_str());
  return module ? reinterpret_cast<void*>(GetProcAddress(module, symbol)) : nullptr;
}

}  // namespace kavoro::net
