// The network module's one entry point.

#include "http/kavoro_network_export.h"
#include "http/network_module.h"

// Exported unmangled so ModuleSymbol finds it under kNetworkEntrySymbol; it only forwards the
// settings to MakeHttpClient.
extern "C" KAVORO_NETWORK_EXPORT std::expected<std::unique_ptr<kavoro::net::HttpClient>, kavoro::net::Error>
kavoro_make_http_client(kavoro::net::ClientSettings settings) {
  return kavoro::net::MakeHttpClient(std::move(settings));
}
