// Header completion: whatever the URL, and whatever cookies the merge left
// in the jar, the block that goes out has no line break but its CR LF
// separators, keeps the caller's block as its start and ends with the jar's
// Cookie line. Input: caller's block, URL, jar, cookies set by an answer.

#include "fuzz/fuzz_fields.h"
#include "http/merge_cookies.h"
#include "http/request_headers.h"

using namespace kavoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [block, url, jar, received] = FuzzFields<4>(data, size);
  // The caller's block is lines joined by CR LF; the client drops any other.
  if (!OnlyCrLfPairs(block)) return -1;
  Text cookies(jar);
  Text newCookies(received);
  MergeCookies(cookies, newCookies);

  Text headers(block);
  CompleteHeaders(headers, Text(url), cookies);
  const std::string_view sent = headers.View();
  FuzzCheck(OnlyCrLfPairs(sent));
  FuzzCheck(sent.starts_with(block));
  if (!cookies.View().empty()) {
    const std::string cookieLine = "\r\nCookie: " + cookies.Str();
    FuzzCheck(sent.ends_with(cookieLine));
  }
  return 0;
}
