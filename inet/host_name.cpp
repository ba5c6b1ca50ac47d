/*
 * Decides by byte class alone whether text may stand as a URL host. Bracketed text passes when
 * every byte inside is a hex digit, colon or dot. Other text must also pass tests on its length,
 * its first byte and empty labels.
 */
#include "inet/host_name.h"

#include <algorithm>

namespace kavoro::net {

namespace {

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool IsIpv6Byte(unsigned char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

}  // namespace

bool IsHostName(std::string_view text) {
  // Requiring more than two bytes sends "[]" on to the name test, where "[" fails it.
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    std::string_view inside = text.substr(1, text.size() - 2);
    return std::all_of(inside.begin(), inside.end(), [](char c) { return IsIpv6Byte(c); });
  }
  if (text.empty() || text.size() > 253 || text.front() == '-' || text.front() == '.') return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return IsNameByte(c); }) &&
         text.find("..") == std::string_view::npos;
}

}  // namespace kavoro::net
