#include "http/network_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "runtime/text/runtime_error.h"

namespace kavoro::net {

std::string NetworkModulePath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return KAVORO_NETWORK_MODULE;
  const std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + KAVORO_NETWORK_MODULE;
}

std::expected<std::unique_ptr<HttpClient>, Error> LoadHttpClient(const std::string& modulePath,
                                                                 ClientSettings settings) {
  // Never closed: the clients it makes run its code. Loading it again only
  // counts a reference.
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto entry = module ? reinterpret_cast<MakeClientEntry>(dlsym(module, kNetworkEntrySymbol)) : nullptr;
  if (!entry) {
    RaiseRuntimeError(0, ConcatText({"无法找到指定DLL库文件“", kNetworkModuleFile, "”中的输出命令“",
                                     kNetworkEntrySymbol, "”"}));
  }
  return entry(std::move(settings));
}

}  // namespace kavoro::net
