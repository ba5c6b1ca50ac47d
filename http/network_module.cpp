#include "http/network_module.h"

#include "http/http_request.h"

namespace {

Bytes RequestUnderCeiling(std::size_t ceiling, const Text& url, int method, const Text& postText,
                          OptionalRef<Text> cookies, OptionalRef<Text> newCookies, OptionalRef<Text> extraHeaders,
                          OptionalRef<Text> location, int noRedirect, OptionalRef<Bytes> postBytes,
                          const std::optional<Text>& proxy, OptionalRef<Text> rawHeaders) {
  const AnswerCeiling under(ceiling);
  return HttpRequest(url, method, postText, cookies, newCookies, extraHeaders, location, noRedirect, postBytes, proxy,
                     rawHeaders);
}

const NetworkCalls calls = {
    .request = RequestUnderCeiling,
    .preconnect = HttpPreconnect,
    .closeIdleConnections = HttpCloseIdleConnections,
    .lastError = HttpRequestLastError,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const NetworkCalls* kavoro_network_calls() { return &calls; }
