#pragma once
// The texts a fuzz input stands for: its bytes cut at each NUL, a byte no
// Text can hold anyway. Missing fields are empty, so that every input means
// something and the kept corpora stay readable.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace kavoro {

template <std::size_t N>
std::array<std::string_view, N> FuzzFields(const std::uint8_t* data, std::size_t size) {
  std::array<std::string_view, N> fields{};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t i = 0; i < N && !rest.empty(); ++i) {
    const std::size_t end = i + 1 == N ? std::string_view::npos : rest.find('\0');
    fields[i] = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return fields;
}

inline void FuzzCheck(bool holds) {
  if (!holds) std::abort();
}

// Whether every CR and LF of text stands in a CR LF pair.
inline bool OnlyCrLfPairs(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

inline bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace kavoro
