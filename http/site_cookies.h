#pragma once
// The cookies one site has set, merged as the request routine merges them,
// with which of them the site marked Secure: what a session sends back.

#include <set>
#include <string>
#include <vector>

#include "http/set_cookie.h"
#include "inet/cookie.h"
#include "runtime/text/text.h"

namespace kavoro {

class SiteCookies {
 public:
  // The jar holds the cookies of one answer alone, merged with themselves.
  void Renew(const std::vector<SetCookie>& set);
  // An answer's cookies merged in: theirs first, then the jar's others.
  void Merge(const std::vector<SetCookie>& set);
  void Empty() { *this = SiteCookies(); }

  // "a=1; b=2", as a Cookie line carries them all.
  const Text& Items() const { return items_; }
  // Each item with its Secure mark, for the client to send.
  std::vector<net::Cookie> ForRequest() const;

 private:
  void Mark(const std::vector<SetCookie>& set);

  Text items_;
  std::set<std::string> secureNames_;
};

}  // namespace kavoro
