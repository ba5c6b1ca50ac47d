#pragma once
// A cookie as the caller hands it to the client.

#include <string>
#include <vector>

namespace kavoro::net {

struct Cookie {
  std::string item;     // name=value
  bool secure = false;  // marked Secure by the site: over https alone
  bool operator==(const Cookie&) const = default;
};

// The cookies that go over https or over http (the secure ones left out),
// joined by "; " as a Cookie line carries them.
std::string CookieLine(const std::vector<Cookie>& cookies, bool secure);

}  // namespace kavoro::net
