/*
 * Locates the network module beside the running program and makes an HTTP client through the one
 * symbol it exports; ModuleSymbol keeps the module loaded, so the client's code stays mapped.
 */
#include "http/network_module.h"

#include "http/module_loading.h"
#include "runtime/text/runtime_error.h"

namespace kavoro::net {

std::string NetworkModulePath() { return ProgramFolder() + KAVORO_NETWORK_MODULE; }

std::expected<std::unique_ptr<HttpClient>, Error> LoadHttpClient(const std::string& modulePath,
                                                                 ClientSettings settings) {
  auto entry = reinterpret_cast<MakeClientEntry>(ModuleSymbol(modulePath, kNetworkEntrySymbol));
  // A missing module and a missing entry both come back null here, so one error covers both.
  if (!entry) {
    RaiseRuntimeError(0, ConcatText({"无法找到指定DLL库文件“", KAVORO_NETWORK_MODULE_FILE,
                                     "”中的输出命令“", kNetworkEntrySymbol, "”"}));
  }
  return entry(std::move(settings));
}

}  // namespace kavoro::net
