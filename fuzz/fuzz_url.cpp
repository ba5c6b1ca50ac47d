// URL decomposition with every option: nothing fails on any text, the path
// is "/" or the URL's own tail, a host that names no port has the scheme's,
// and for an ASCII URL the host without its port is lower case and holds no
// ":" or "/". The URL reader on the same text, as a URL and as a Location:
// whatever it reads can go out as it is, and reads back the same. Input:
// the URL, then one byte for the options.

#include "fuzz/fuzz_fields.h"
#include "http/url_decomposition.h"
#include "inet/url.h"

using namespace kavoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [urlBytes, options] = FuzzFields<2>(data, size);
  const int flags = options.empty() ? 0 : static_cast<unsigned char>(options[0]);
  const Text url(urlBytes);
  const int domainOnly = flags & 1;
  const std::optional<int> extraLabels =
      (flags & 2) != 0 ? std::optional<int>((flags >> 2) % 8) : std::nullopt;

  const Text host = UrlHost(url, domainOnly, 0, extraLabels);
  const Text hostWithPort = UrlHost(url, domainOnly, 1, extraLabels);
  const int port = UrlPort(url);
  const Text path = UrlPath(url);

  FuzzCheck(path.View().starts_with("/"));
  FuzzCheck(path.View() == "/" || url.View().ends_with(path.View()));
  FuzzCheck(hostWithPort.View().starts_with(host.View()));
  if (UrlHost(url, 0, 1).View().find(':') == std::string_view::npos) FuzzCheck(port == 80 || port == 443);
  if (IsAscii(urlBytes)) {
    for (char c : host.View()) FuzzCheck(c != ':' && c != '/' && !(c >= 'A' && c <= 'Z'));
  }

  using kavoro::net::UrlParts;
  const auto CheckParts = [](const UrlParts& parts) {
    FuzzCheck(!kavoro::net::UrlProblem(parts).has_value());
    const auto again = kavoro::net::ReadUrl(parts.Url());
    FuzzCheck(again && again->secure == parts.secure && again->host == parts.host &&
              again->port == parts.port && again->target == parts.target);
  };
  if (const auto read = kavoro::net::ReadUrl(urlBytes)) CheckParts(*read);
  static const UrlParts base{(flags & 1) != 0, "a.test", 8080, "/dir/page?q=1"};
  if (const auto resolved = kavoro::net::ResolveLocation(base, urlBytes)) CheckParts(*resolved);
  return 0;
}
