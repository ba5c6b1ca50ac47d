/*
 * Builds texts from a byte code, a count of spaces or a list of parts, and orders two texts byte
 * by byte.
 */
#include <string>

#include "runtime/text/text.h"
#include "runtime/text/text_result.h"

namespace kavoro {

// Only the low byte of code counts: 0x141 gives "A", while 0 or 256 give the absent text.
Text CharFromCode(int code) {
  const char byte = static_cast<char>(code & 0xFF);
  return byte == '\0' ? Text() : Text(std::string(1, byte));
}

Text BlankText(int n) { return n < 1 ? Text() : Text(std::string(static_cast<std::size_t>(n), ' ')); }

// Summing the sizes first lets the result be allocated once.
Text ConcatText(std::initializer_list<std::string_view> parts) {
  std::size_t total = 0;
  for (std::string_view part : parts) total += part.size();
  std::string out;
  out.reserve(total);
  for (std::string_view part : parts) out.append(part);
  return Text(std::move(out));
}

int CompareText(const Text& a, const Text& b) {
  // std::string_view compares as unsigned char.
  const int order = a.View().compare(b.View());
  // The sign of compare is reduced to exactly -1, 0 or 1.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace kavoro
