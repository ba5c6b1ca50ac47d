// The program's texts at the boundary with a toolkit: GBK and CR LF on the
// program's side, UTF-8 and LF on the toolkit's, and the cut of texts too
// long to lay out.

#include "runtime/window/text_boundary.h"

#include <gtest/gtest.h>

#include <string>

#include "window_driver.h"

using namespace kavoro;

namespace {

// The ellipsis in UTF-8, because these cuts work on std::string in UTF-8.
const std::string kEllipsis = "…";

TEST(LineBreaks, CrLfBecomesLfAndBack) {
  // Each row is a round trip: the program's form to the toolkit's, and that result back. A lone CR
  // stays as it is both ways, but a lone LF comes back as CR LF. The trip is therefore exact only
  // for text whose breaks are all CR LF, as "\r\r\n" shows.
  struct Case {
    const char* program;  // the program's form
    const char* shown;    // the toolkit's
    const char* back;     // the shown form in the program's again
  } cases[] = {
      {"", "", ""},
      {"a", "a", "a"},
      {"\r\n", "\n", "\r\n"},
      {"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
      {"\r\n\r\nx", "\n\nx", "\r\n\r\nx"},
      {"lone\rcr", "lone\rcr", "lone\rcr"},
      {"cr at the end\r", "cr at the end\r", "cr at the end\r"},
      {"\r\r\n", "\r\n", "\r\r\n"},
      {"lone\nlf", "lone\nlf", "lone\r\nlf"},
      {"\n\r", "\n\r", "\r\n\r"},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the control characters, so the trace shows which CR or LF is meant.
    SCOPED_TRACE(testing::PrintToString(std::string(c.program)));
    EXPECT_EQ(CrLfToLf(c.program), c.shown);
    EXPECT_EQ(LfToCrLf(c.shown), c.back);
  }
}

TEST(LineBreaks, AMegabyteOfShortLinesComesThroughWhole) {
  std::string program;
  // Numbered lines until the text passes 1 << 20 bytes. Every CR must go one way and come back the
  // other, with no byte lost.
  for (int i = 0; program.size() < (1 << 20); ++i) program += std::to_string(i) + "\r\n";
  const std::string shown = CrLfToLf(program);
  EXPECT_EQ(shown.find('\r'), std::string::npos);
  EXPECT_EQ(LfToCrLf(shown), program);
}

TEST(ControlText, GbkWithCrLfGoesOverAsUtf8WithLfWhereTheControlBreaksLines) {
  const ControlForm label{.name = "l", .kind = ControlKind::Label};
  const ControlForm lines{.name = "m", .kind = ControlKind::EditBox, .multiLine = true};
  const ControlForm line{.name = "s", .kind = ControlKind::EditBox};
  const ControlForm button{.name = "b", .kind = ControlKind::PushButton};
  // Rows cover the controls that break lines and those that do not. A multi-line box and a label
  // turn CR LF into LF, and in a multi-line box a lone CR or LF also reads back as CR LF. A
  // single-line box keeps CR LF as it is.
  const struct {
    const char* what;
    const ControlForm& control;
    const char* written;  // UTF-8, converted to GBK
    const char* shown;
    const char* read;
  } cases[] = {
      {"a label", label, "标签文字", "标签文字", "标签文字"},
      {"full-width characters", line, "中文 and ￥　", "中文 and ￥　", "中文 and ￥　"},
      {"a button", button, "按下", "按下", "按下"},
      {"line breaks in a multi-line box", lines, "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
      {"lone CR and LF break lines too", lines, "a\nb\rc", "a\nb\nc", "a\r\nb\r\nc"},
      {"line breaks in a label", label, "a\r\nb", "a\nb", "a\r\nb"},
      {"a single-line box keeps them", line, "a\r\nb", "a\r\nb", "a\r\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = ToControlText(Gbk(c.written), c.control);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(FromControlText(shown, c.control).Str(), Gbk(c.read));
  }
  // A lead byte with nothing after it, and a byte that starts no character, each become U+FFFD
  // while the characters around them are kept.
  EXPECT_EQ(ToControlText("ab\xD6", line), "ab\uFFFD") << "a lead byte cut off";
  EXPECT_EQ(ToControlText("\xFF" "a", line), "\uFFFD" "a");
  // A character GBK cannot write reads back as '?', and the characters after it are kept.
  EXPECT_EQ(FromControlText("😀中", line).Str(), Gbk("?中"));
  // The euro as GBK's superset writes it, which the reading side reads back.
  EXPECT_EQ(FromControlText("€", line).Str(), "\xA2\xE3");
  EXPECT_EQ(ToControlText("\xA2\xE3", line), "€");
  // An empty toolkit text reads back as an absent text, not as an empty one.
  EXPECT_TRUE(FromControlText("", line).IsAbsent());
}

TEST(ShownText, ATextBeyondTheLimitShowsItsStartAndAnEllipsis) {
  const std::string full(kShownTextLimit, 'a');
  // Half the limit in ASCII, then half in a character that takes three bytes in UTF-8. The text is
  // at the limit in characters but well past it in bytes, so the cut has to count characters.
  std::string halfChinese(kShownTextLimit / 2, 'a');
  for (std::size_t i = 0; i < kShownTextLimit / 2; ++i) halfChinese += "中";
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"empty", "", ""},
      {"as long as the limit", full, full},
      {"one more", full + "b", full + kEllipsis},
      {"characters count, not bytes", halfChinese, halfChinese},
      {"one more after three-byte characters", halfChinese + "b", halfChinese + kEllipsis},
      {"a character outside the basic plane at the cut stays whole", full.substr(1) + "😀x",
       full.substr(1) + "😀" + kEllipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownPart(c.text), c.shown);
    // IsTooLongToShow is true exactly when ShownPart changes the text.
    EXPECT_EQ(IsTooLongToShow(c.text), c.shown != c.text);
  }
}

// The GBK cases of the QString form, checked here on the UTF-8 result.
TEST(ShownText, OnlyTheStartOfAGbkTextIsShown) {
  const std::string full(kShownTextLimit, 'a');
  const std::string zhong = Gbk("中");
  const struct {
    const char* what;
    std::string gbk;
    std::string shown;
  } cases[] = {
      {"empty", "", ""},
      {"CR LF shows as LF", "a\r\nb\rc", "a\nb\rc"},
      {"as long as the limit", full, full},
      {"one more", full + "b", full + kEllipsis},
      {"two-byte characters count once", zhong + full.substr(1), "中" + full.substr(1)},
      {"a two-byte character at the cut", full + zhong + "b", full + kEllipsis},
      // Its second byte is an ASCII letter: never taken for a character.
      {"a second byte of 0x40 to 0x7E", full.substr(1) + "\x81\x40" + "b", full.substr(1) + "丂" + kEllipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownPartOfGbk(c.gbk), c.shown);
  }
}

}  // namespace
