#include "http/set_cookie.h"

#include "http/text_between.h"

namespace kavoro {
namespace {

constexpr char kField[] = "Set-Cookie:";

bool MarkedSecure(const Text& line) {
  const int field = FindText(line, kField);
  if (field == -1) return false;
  const int semicolon = FindText(line, ";", field + TextLength(kField));
  if (semicolon == -1) return false;
  for (const Text& attribute : SplitText(TextRight(line, TextLength(line) - semicolon), ";")) {
    const int equals = FindText(attribute, "=");
    const Text name = TrimBothEnds(equals == -1 ? attribute : TextLeft(attribute, equals - 1));
    if (CompareText(ToLowerCase(name), "secure") == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<SetCookie> ReadSetCookies(const Text& headerBlock) {
  std::vector<SetCookie> cookies;
  // Lines end at each CR LF as bytes: a line that ends in half a GBK
  // character must not take the next line into its cookie.
  std::string_view rest = headerBlock.View();
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const Text line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    if (FindText(line, "Set-Cookie") == -1) continue;
    cookies.push_back({TrimBothEnds(TextBetween(line, kField, ";")), MarkedSecure(line)});
  }
  return cookies;
}

Text JoinedItems(const std::vector<SetCookie>& cookies) {
  Text joined;
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    if (i > 0) AppendText(joined, "; ");
    AppendText(joined, cookies[i].item.View());
  }
  return joined;
}

}  // namespace kavoro
