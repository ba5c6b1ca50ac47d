#include "inet/same_site.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace {

struct UrlParts {
  std::string scheme;
  std::string host;  // lower case, without a final dot
  std::string port;  // the scheme's default when the URL names none
};

bool ReadUrl(std::string_view text, UrlParts& parts) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  bool ok = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    parts.scheme = scheme;
    parts.host = host;
    parts.port = port;
    std::transform(parts.host.begin(), parts.host.end(), parts.host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!parts.host.empty() && parts.host.back() == '.') parts.host.pop_back();
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  return ok && !parts.host.empty();
}

// Addresses and names of one label have no registrable domain to share.
bool StandsAlone(const std::string& host) {
  in_addr address;
  return host.front() == '[' || host.find('.') == std::string::npos ||
         inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// The list compiled into libpsl, or the system's copy when that is newer;
// loaded once and kept for the life of the process.
const psl_ctx_t* SuffixList() {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

}  // namespace

bool MayCarryCredentials(std::string_view firstUrl, std::string_view nextUrl) {
  UrlParts first;
  UrlParts next;
  if (!ReadUrl(firstUrl, first) || !ReadUrl(nextUrl, next)) return false;
  if (first.scheme != next.scheme || first.port != next.port) return false;
  if (first.host == next.host) return true;
  if (StandsAlone(first.host) || StandsAlone(next.host)) return false;
  const psl_ctx_t* list = SuffixList();
  if (!list) return false;
  const char* firstDomain = psl_registrable_domain(list, first.host.c_str());
  const char* nextDomain = psl_registrable_domain(list, next.host.c_str());
  return firstDomain && nextDomain && std::string_view(firstDomain) == nextDomain;
}
