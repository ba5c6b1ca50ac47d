#include "http/site_cookies.h"

#include "http/cookie_items.h"
#include "http/merge_cookies.h"

namespace kavoro {

void SiteCookies::Renew(const std::vector<SetCookie>& set) {
  Empty();
  items_ = JoinedItems(set);
  MergeCookies(items_, items_);
  Mark(set);
}

void SiteCookies::Merge(const std::vector<SetCookie>& set) {
  Text newCookies = JoinedItems(set);
  MergeCookies(items_, newCookies);
  Mark(set);
}

// The latest Set-Cookie of a name decides whether it is secure.
void SiteCookies::Mark(const std::vector<SetCookie>& set) {
  for (const SetCookie& cookie : set) {
    const std::string name = CookieName(RemoveAllSpaces(cookie.item)).Str();
    if (cookie.secure) {
      secureNames_.insert(name);
    } else {
      secureNames_.erase(name);
    }
  }
}

std::vector<net::Cookie> SiteCookies::ForRequest() const {
  std::vector<net::Cookie> cookies;
  if (TextLength(items_) == 0) return cookies;
  TextArray items = SplitText(items_, "; ");
  // The split leaves out an empty last item; the line keeps the jar's bytes.
  if (CompareText(TextRight(items_, 2), "; ") == 0) ArrayAppend(items, Text(""));
  for (const Text& item : items) {
    cookies.push_back({item.Str(), secureNames_.contains(CookieName(item).Str())});
  }
  return cookies;
}

}  // namespace kavoro
