/*
 * Builds the outgoing header block by appending missing default lines to the caller's block, and
 * reads the set cookies and redirect target back from the answer's block.
 */
#include "http/request_headers.h"

#include "http/set_cookie.h"
#include "http/text_after_colon.h"
#include "inet/url.h"

namespace kavoro {

void CompleteHeaders(Text& headers, const Text& url, const Text& cookies) {
  if (FindText(headers, "Referer:") == -1) {
    const std::string referer = net::EncodeRequestUrl(url.View());
    // An empty block gets Referer as its first line, so the block never starts with CR LF; every
    // later append can then safely prefix one.
    headers = TextLength(headers) == 0 ? ConcatText("Referer: ", referer)
                                       : ConcatText(headers, "\r\nReferer: ", referer);
  }
  if (FindText(headers, "Accept:") == -1) headers = ConcatText(headers, "\r\nAccept: */*");
  if (FindText(headers, "Accept-Language:") == -1) headers = ConcatText(headers, "\r\nAccept-Language: zh-cn");
  if (FindText(headers, "Content-Type:") == -1) {
    headers = ConcatText(headers, "\r\nContent-Type: application/x-www-form-urlencoded");
  }
  if (TextLength(cookies) != 0) headers = ConcatText(headers, "\r\nCookie: ", cookies);
}

void ScanHeaders(const Text& rawHeaders, Text& newCookies, Text& location) {
  for (const Text& line : SplitText(rawHeaders, "\r\n")) {
    // Each match overwrites, so the last line containing "Location:" wins.
    if (FindText(line, "Location:") != -1) location = TextAfterColon(line);
  }
  newCookies = JoinedItems(ReadSetCookies(rawHeaders));
}

}  // namespace kavoro
