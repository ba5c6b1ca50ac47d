/*
 * Builds the tests' settings, clients, URLs and requests, and reads a Result either as its answer
 * or as its failure. A client or URL that cannot be made throws std::runtime_error, so a test
 * never goes on without one.
 */
#include "tests/inet/fetch.h"

#include <stdexcept>

namespace kavoro::net {
void PrintTo(ErrorCode code, std::ostream* out) { *out << CodeName(code); }
}  // namespace kavoro::net

namespace kavoro {

net::ClientSettings TestSettings() {
  net::ClientSettings settings;
  // Direct, so proxy settings from the environment cannot steer test requests.
  settings.proxy.kind = net::ProxyRule::Kind::Direct;
  settings.agent = "TestAgent/1.0";
  return settings;
}

std::unique_ptr<net::HttpClient> TestClient(net::ClientSettings settings) {
  auto client = net::MakeHttpClient(std::move(settings));
  if (!client) throw std::runtime_error("no client: " + client.error().detail);
  return std::move(*client);
}

net::UrlParts Url(std::string_view url) {
  auto parts = net::ReadUrl(url);
  if (!parts) throw std::runtime_error("unreadable URL: " + parts.why);
  return std::move(*parts);
}

net::Request Get(std::string_view url, std::vector<net::Header> headers) {
  net::Request request;
  request.url = Url(url);
  request.headers = std::move(headers);
  return request;
}

net::Request Post(std::string_view url, std::string body, std::vector<net::Header> headers) {
  // Post starts from Get, so both read the URL and take the headers the same way; only the method
  // and body differ.
  net::Request request = Get(url, std::move(headers));
  request.method = net::Method::Post;
  request.body = std::move(body);
  return request;
}

net::Result Fetch(const net::Request& request, net::ClientSettings settings) {
  // The client is a temporary, destroyed once Send returns, so no two Fetch calls share a client
  // or its connections.
  return TestClient(std::move(settings))->Send(request);
}

const net::Answer& Arrived(const net::Result& result) {
  // The returned reference points into result, so result must outlive it.
  return result ? *result : result.error().partial;
}

std::optional<net::ErrorCode> Failure(const net::Result& result) {
  if (result) return std::nullopt;
  return result.error().code;
}

std::string Outcome(const net::Result& result) {
  if (result) return "succeeded";
  return std::string(net::CodeName(result.error().code)) + ": " + result.error().detail;
}

}  // namespace kavoro
