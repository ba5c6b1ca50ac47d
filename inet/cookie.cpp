/*
 * Joins the items with "; ", leaving out Secure cookies unless secure is true, so an all-Secure
 * list gives an empty line over http.
 */
#include "inet/cookie.h"

namespace kavoro::net {

std::string CookieLine(const std::vector<Cookie>& cookies, bool secure) {
  std::string line;
  bool first = true;
  for (const Cookie& cookie : cookies) {
    if (cookie.secure && !secure) continue;
    if (!first) line += "; ";
    line += cookie.item;
    first = false;
  }
  return line;
}

}  // namespace kavoro::net
