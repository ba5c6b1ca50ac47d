// The cookie merge, of two texts and of one text with itself: no line break
// ever comes out, the merged text is what the jar holds, no item ending in
// "=deleted" and no item twice remain, and for ASCII texts every space left
// is a separator's. The Set-Cookie reader on a header block of any length,
// and a site's cookies merged from it: every item can go into a Cookie
// line, and the https line is the whole jar. Input: the jar, the cookies
// set by an answer (also read as a header block).

#include "fuzz/fuzz_fields.h"
#include "http/merge_cookies.h"
#include "http/set_cookie.h"
#include "http/site_cookies.h"

using namespace kavoro;

namespace {

void CheckMerged(const Text& merged, const Text& jar, bool ascii) {
  FuzzCheck(merged == jar);
  const std::string_view text = merged.View();
  FuzzCheck(text.find_first_of("\r\n") == std::string_view::npos);
  TextArray seen;
  for (const Text& item : SplitText(merged, "; ")) {
    FuzzCheck(CompareText(TextRight(item, 8), "=deleted") != 0);
    for (const Text& before : seen) FuzzCheck(CompareText(before, item) != 0);
    ArrayAppend(seen, item);
  }
  if (!ascii) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') FuzzCheck(i > 0 && text[i - 1] == ';');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [jarBytes, received] = FuzzFields<2>(data, size);
  const bool ascii = IsAscii(jarBytes) && IsAscii(received);

  Text jar(jarBytes);
  Text newCookies(received);
  const Text merged = MergeCookies(jar, newCookies);
  CheckMerged(merged, jar, ascii);

  Text alone(received);
  const Text normalised = MergeCookies(alone, alone);
  CheckMerged(normalised, alone, ascii);

  const std::vector<SetCookie> set = ReadSetCookies(Text(received));
  for (const SetCookie& cookie : set) FuzzCheck(cookie.item.View().find("\r\n") == std::string_view::npos);
  SiteCookies site;
  site.Renew(ReadSetCookies(Text(jarBytes)));
  site.Merge(set);
  CheckMerged(site.Items(), site.Items(), ascii);
  for (const kavoro::net::Cookie& cookie : site.ForRequest()) {
    FuzzCheck(cookie.item.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
  }
  FuzzCheck(net::CookieLine(site.ForRequest(), true) == site.Items().Str());
  return 0;
}
