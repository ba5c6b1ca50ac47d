// UTF-8 to the UTF-16 of the wide Win32 calls and back.

#include <gtest/gtest.h>

#include "runtime/text/wide_text.h"

using namespace kavoro;

namespace {

// Invalid UTF-8 becomes one U+FFFD per case here, whether it is a stray continuation byte or a
// sequence cut off at the end. A character past U+FFFF becomes a surrogate pair of two wide units.
TEST(WideText, ConvertsBothWaysAndReplacesWhatIsNoCharacter) {
  const struct {
    const char* what;
    std::string utf8;
    std::wstring wide;
    std::string back;  // the UTF-8 of `wide`
  } cases[] = {
      {"empty", "", L"", ""},
      {"ASCII", "kavoro", L"kavoro", "kavoro"},
      {"Chinese", "取下载地址", L"\u53d6\u4e0b\u8f7d\u5730\u5740", "取下载地址"},
      {"past the BMP: a surrogate pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"an embedded NUL is kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      {"a stray continuation byte", "a\x80z", L"a\xFFFDz", "a\xEF\xBF\xBDz"},
      {"a cut sequence at the end", "a\xE4\xB8", L"a\xFFFD", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The embedded NUL survives both ways, so the sizes are kept past it: three units and three
    // bytes.
    EXPECT_EQ(WideFromUtf8(c.utf8), c.wide);
    EXPECT_EQ(Utf8FromWide(c.wide), c.back);
  }
}

TEST(WideText, ALoneSurrogateBecomesTheReplacementCharacter) {
  // A high surrogate with no low one after it, and a low surrogate alone, each become the three
  // UTF-8 bytes of U+FFFD.
  EXPECT_EQ(Utf8FromWide(std::wstring(L"a\xD800z")), "a\xEF\xBF\xBDz");
  EXPECT_EQ(Utf8FromWide(std::wstring(L"\xDC00")), "\xEF\xBF\xBD");
}

}  // namespace
