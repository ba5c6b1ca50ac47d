// The network module's one entry point.

#include "http/network_module.h"

extern "C" __attribute__((visibility("default"))) std::expected<std::unique_ptr<kavoro::net::HttpClient>,
                                                                 kavoro::net::Error>
kavoro_make_http_client(kavoro::net::ClientSettings settings) {
  return kavoro::net::MakeHttpClient(std::move(settings));
}
