/*
 * Percent-encodes a value byte by byte for a form body, turning each blank into "+".
 */
#include "http/form_encoding.h"

#include <string>

namespace kavoro {

Text FormEncoded(const Text& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : value.View()) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      // A GBK byte 0xB0 becomes "%B0"; "=", "&" and "+" are encoded too, so none can split a
      // field.
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return Text(encoded);
}

}  // namespace kavoro
