// The converters of utf8.h beside the C library's iconv, which the program
// used before it had its own tables: over every two- and four-byte
// sequence, random bytes, and every character of Unicode.

#include <iconv.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>

#include "runtime/text/utf8.h"

using namespace kavoro;

namespace {

class Iconv {
 public:
  Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Iconv() {
    if (Valid()) iconv_close(handle_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; an unconvertible sequence becomes `replacement`
  // and one byte of it is skipped, or the conversion gives none when
  // `replacement` is none.
  std::optional<std::string> Convert(std::string_view in, const std::optional<std::string>& replacement) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char* next = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
      char* to = buffer;
      std::size_t room = sizeof buffer;
      const std::size_t done = iconv(handle_, &next, &left, &to, &room);
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
        if (!replacement) return std::nullopt;
        out += *replacement;
        ++next;
        --left;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t handle_;
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";

void ExpectSameAsIconv(const std::string& gbk) {
  Iconv reference("UTF-8", "GB18030");
  ASSERT_TRUE(reference.Valid());
  ASSERT_EQ(Utf8FromGbk(gbk), reference.Convert(gbk, kReplacement));
  ASSERT_EQ(ExactUtf8FromGbk(gbk), reference.Convert(gbk, std::nullopt));
}

TEST(Utf8FromGbkBesideIconv, EveryTwoByteSequence) {
  std::string all;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0x00; trail <= 0xFF; ++trail) {
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      SCOPED_TRACE(testing::PrintToString(gbk));
      ExpectSameAsIconv(gbk);
      all += gbk;
    }
  }
  ExpectSameAsIconv(all);
}

// Whole runs of sequences at once: a valid one reads as one character, and
// an invalid one shifts both converters alike.
TEST(Utf8FromGbkBesideIconv, EveryFourByteSequence) {
  for (int first = 0x81; first <= 0xFE; ++first) {
    std::string run;
    for (int second = 0x30; second <= 0x39; ++second) {
      for (int third = 0x81; third <= 0xFE; ++third) {
        for (int fourth = 0x30; fourth <= 0x39; ++fourth) {
          run += {static_cast<char>(first), static_cast<char>(second), static_cast<char>(third),
                  static_cast<char>(fourth)};
        }
      }
    }
    SCOPED_TRACE("first byte " + std::to_string(first));
    ExpectSameAsIconv(run);
  }
}

TEST(Utf8FromGbkBesideIconv, RandomBytes) {
  std::mt19937 random(26);
  // Mostly bytes that lead or trail sequences, so that runs of them occur.
  std::uniform_int_distribution<int> byte(0, 255), length(1, 40), kind(0, 3);
  for (int round = 0; round < 20000; ++round) {
    std::string gbk;
    for (int i = length(random); i > 0; --i) {
      const int k = kind(random);
      gbk += static_cast<char>(k == 0 ? 0x30 + byte(random) % 10 : k == 1 ? 0x81 + byte(random) % 0x7E : byte(random));
    }
    SCOPED_TRACE(testing::PrintToString(gbk));
    ExpectSameAsIconv(gbk);
  }
}

// GbkFromUtf8 writes what iconv writes in one or two bytes, and "?" for
// what it writes in four or cannot write.
TEST(GbkFromUtf8BesideIconv, EveryCharacter) {
  Iconv reference("GB18030", "UTF-32LE"), toUtf8("UTF-8", "UTF-32LE");
  ASSERT_TRUE(reference.Valid() && toUtf8.Valid());
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const std::string utf32{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8 & 0xFF),
                            static_cast<char>(code >> 16 & 0xFF), '\0'};
    // Some private-use characters have no sequence in the C library's table.
    const std::optional<std::string> gb18030 = reference.Convert(utf32, std::nullopt);
    const std::optional<std::string> utf8 = toUtf8.Convert(utf32, std::nullopt);
    ASSERT_TRUE(utf8.has_value()) << static_cast<unsigned>(code);
    ASSERT_EQ(GbkFromUtf8(*utf8), gb18030 && gb18030->size() <= 2 ? *gb18030 : "?")
        << std::hex << static_cast<unsigned>(code);
  }
}

}  // namespace
