/*
 * Decodes one GB18030 character from the front of a byte string, and encodes a code point back
 * into GBK's one or two bytes, using the tables of the included file. A two-byte sequence indexes
 * kTwoByteCharacters by lead row and trail column. A four-byte sequence becomes a linear index,
 * which maps to a supplementary-plane code by offset or to another code through the runs of
 * kFourByteRuns. The reverse two-byte map is built at compile time by inverting the forward table,
 * so encoding a basic-plane code is one array read.
 */
#include "runtime/text/gb18030.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kavoro::gb18030 {
namespace {

// One stretch of consecutive four-byte indices, starting at `first`, that map to `count`
// consecutive codes starting at `character`.
struct FourByteRun {
  std::uint32_t first;
  char32_t character;
  std::uint32_t count;
};

#include "runtime/text/gb18030_tables.inc"

constexpr int kTrailsPerLead = 190;
// The four-byte sequence 0x90 0x30 0x81 0x30 is U+10000; the planes above
// the basic one follow in order.
constexpr std::uint32_t kFirstSupplementaryIndex = 189000;

constexpr bool IsLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
constexpr bool IsDigit(unsigned char byte) { return byte >= 0x30 && byte <= 0x39; }
constexpr bool IsTwoByteTrail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// Trail bytes 0x40..0x7E take columns 0..62 and 0x80..0xFE take columns 63..189. This closes the
// gap at 0x7F, so each lead row has exactly kTrailsPerLead entries.
constexpr int TrailColumn(unsigned char trail) { return trail < 0x7F ? trail - 0x40 : trail - 0x41; }

// The sequence of each character of the basic plane that two bytes hold,
// as lead * 256 + trail; 0 for the others.
constexpr std::array<std::uint16_t, 0x10000> InvertTwoByteTable() {
  std::array<std::uint16_t, 0x10000> sequences{};
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char32_t code = kTwoByteCharacters[(lead - 0x81) * kTrailsPerLead + TrailColumn(trail)];
      // Zero in the table marks an empty slot. When a code appears under several sequences, the
      // first one met in lead-then-trail order is kept.
      if (code != 0 && code < 0x10000 && sequences[code] == 0) {
        sequences[code] = static_cast<std::uint16_t>(lead << 8 | trail);
      }
    }
  }
  return sequences;
}

constexpr std::array<std::uint16_t, 0x10000> kTwoByteSequences = InvertTwoByteTable();

std::optional<char32_t> FourByteCharacter(std::uint32_t index) {
  if (index >= kFirstSupplementaryIndex) {
    const std::uint32_t code = 0x10000 + (index - kFirstSupplementaryIndex);
    if (code > 0x10FFFF) return std::nullopt;
    return static_cast<char32_t>(code);
  }
  // upper_bound needs kFourByteRuns sorted by `first`. The run just before the first one that
  // starts past index is the only one that can hold it.
  const auto after = std::upper_bound(std::begin(kFourByteRuns), std::end(kFourByteRuns), index,
                                      [](std::uint32_t at, const FourByteRun& run) { return at < run.first; });
  if (after == std::begin(kFourByteRuns)) return std::nullopt;
  const FourByteRun& run = *(after - 1);
  if (index - run.first >= run.count) return std::nullopt;
  return run.character + (index - run.first);
}

}  // namespace

std::optional<Character> DecodeCharacter(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (byte(0) < 0x80) return Character{byte(0), 1};
  if (!IsLead(byte(0)) || bytes.size() < 2) return std::nullopt;
  if (IsTwoByteTrail(byte(1))) {
    const char32_t code = kTwoByteCharacters[(byte(0) - 0x81) * kTrailsPerLead + TrailColumn(byte(1))];
    if (code == 0) return std::nullopt;
    return Character{code, 2};
  }
  if (!IsDigit(byte(1)) || bytes.size() < 4 || !IsLead(byte(2)) || !IsDigit(byte(3))) return std::nullopt;
  // A digit byte has ten values and a lead byte 126. For example, 0x81 0x30 0x81 0x30 gives index
  // 0, and 0x90 0x30 0x81 0x30 gives 15 * 10 * 126 * 10 = 189000.
  const std::uint32_t index =
      ((static_cast<std::uint32_t>(byte(0) - 0x81) * 10 + (byte(1) - 0x30)) * 126 + (byte(2) - 0x81)) * 10 +
      (byte(3) - 0x30);
  const std::optional<char32_t> code = FourByteCharacter(index);
  if (!code) return std::nullopt;
  return Character{*code, 4};
}

bool AppendGbk(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
    return true;
  }
  std::uint16_t sequence = 0;
  if (code < 0x10000) {
    sequence = kTwoByteSequences[code];
  } else {
    // A code above the basic plane has no reverse table, so the forward table is scanned linearly.
    const auto* found = std::find(std::begin(kTwoByteCharacters), std::end(kTwoByteCharacters), code);
    if (found != std::end(kTwoByteCharacters)) {
      const auto at = static_cast<int>(found - std::begin(kTwoByteCharacters));
      const int column = at % kTrailsPerLead;
      // Undoes TrailColumn: column 62 gives trail 0x7E and column 63 gives 0x80.
      const int trail = column + (column < 0x3F ? 0x40 : 0x41);
      sequence = static_cast<std::uint16_t>((0x81 + at / kTrailsPerLead) << 8 | trail);
    }
  }
  if (sequence == 0) return false;
  out += static_cast<char>(sequence >> 8);
  out += static_cast<char>(sequence & 0xFF);
  return true;
}

}  // namespace kavoro::gb18030
