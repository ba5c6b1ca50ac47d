/*
 * Turns the routine's URL, body and header block into the client's request, and the answer's
 * header block back into the routine's fixed-size text; URL parts come from UrlHost, UrlPort and
 * UrlPath, and a rejection by MakeUrl becomes the reason text.
 */
#include "http/routine_request.h"

#include <string>

#include "http/url_decomposition.h"
#include "inet/url.h"

namespace kavoro {

namespace net = kavoro::net;

namespace {

constexpr int kRawHeaderSize = 5000;

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // The last non-blank always exists once the first does: "  a b " gives "a b".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<net::Header> HeaderLines(std::string_view block) {
  std::vector<net::Header> lines;
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    // A last line without CR LF is still read; npos then ends the loop after it.
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(line.substr(0, colon));
    if (name.empty()) continue;
    lines.push_back({std::string(name), std::string(TrimBlanks(line.substr(colon + 1)))});
  }
  return lines;
}

std::expected<net::Request, std::string> RoutineRequest(const Text& url, int method, const Bytes& body,
                                                       const Text& headerBlock, const Text& agent,
                                                       bool followRedirects) {
  const Text host = UrlHost(url);
  if (TextLength(host) == 0) return std::unexpected("no host in " + url.Str());
  const bool secure = CompareText(ToLowerCase(TextLeft(url, 5)), "https") == 0;
  auto parts = net::MakeUrl(secure, host.View(), UrlPort(url), UrlPath(url).View());
  if (!parts) return std::unexpected(std::move(parts.why));
  net::Request request;
  request.method = method == 1 ? net::Method::Post : net::Method::Get;
  request.url = std::move(*parts);
  request.headers = HeaderLines(headerBlock.View());
  request.agent = agent.Str();
  // Any method besides 0 sends a body, even when the verb stays GET.
  if (method != 0) request.body = std::string(body.begin(), body.end());
  request.followRedirects = followRedirects;
  return request;
}

Text RoutineRawHeaders(const net::Answer& answer) {
  // A block fits only when its size plus one is at most 5000: 4999 bytes pass, 5000 give 5000
  // blanks.
  if (answer.headerBlock.empty() || answer.headerBlock.size() + 1 > kRawHeaderSize) return BlankText(kRawHeaderSize);
  return Text(answer.headerBlock);
}

}  // namespace kavoro
