#include "http/module_loading.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace kavoro::net {

std::string ProgramFolder() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  const std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

void* ModuleSymbol(const std::string& path, const char* symbol) {
  // Never closed: the clients it makes run its code. Loading it again only
  // counts a reference.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return module ? dlsym(module, symbol) : nullptr;
}

}  // namespace kavoro::net
