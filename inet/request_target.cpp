/*
 * Percent-encodes text for a request line, a header value or a Location address; the three differ
 * only in whether "#" is encoded.
 */
#include "inet/request_target.h"

namespace kavoro::net {

namespace {

enum class FragmentMark { Keep, Encode };

std::string Encode(std::string_view text, FragmentMark mark) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // "%" is kept, so escapes already present pass unchanged.
    if (byte <= 0x20 || byte >= 0x7F || (c == '#' && mark == FragmentMark::Encode)) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

}  // namespace

std::string EncodeUnsafeBytes(std::string_view text) { return Encode(text, FragmentMark::Keep); }

std::string EncodeRequestUrl(std::string_view url) { return Encode(url, FragmentMark::Encode); }

std::string RequestTarget(std::string_view objectName) {
  std::string encoded = EncodeRequestUrl(objectName);
  // "a b#c" becomes "/a%20b%23c"; an empty name becomes "/".
  return encoded.empty() || encoded.front() != '/' ? "/" + encoded : encoded;
}

}  // namespace kavoro::net
