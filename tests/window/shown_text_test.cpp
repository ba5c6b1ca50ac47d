/*
 * Checks the QString forms of the shown-text cut. ShownPart keeps a text of up to kShownTextLimit
 * UTF-16 units whole and ends a longer one with an ellipsis after its start. ShownPartOfGbk does
 * the same for GBK bytes, counts each two-byte character once and shows CR LF as LF. Each row of a
 * table runs under SCOPED_TRACE, so a failing row names itself.
 */
#include "runtime/window/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "window_testing.h"

using namespace kavoro;

namespace {

const QChar kEllipsis(0x2026);

TEST(ShownText, ATextBeyondTheLimitShowsItsStartAndAnEllipsis) {
  // Exactly kShownTextLimit units, the longest text that is shown uncut.
  const QString full = QString(kShownTextLimit, u'a');
  // One character outside the basic plane, so two UTF-16 units. After limit − 1 letters it makes
  // limit + 1 units, so the cut falls between its two units and the whole pair is dropped.
  const QString emoji = QString::fromUtf8("😀");
  struct Case {
    const char* what;
    QString text;
    QString shown;
  } cases[] = {
      {"empty", "", ""},
      {"as long as the limit", full, full},
      {"one more", full + "b", full + kEllipsis},
      {"a pair of units at the cut stays whole", full.left(kShownTextLimit - 1) + emoji,
       full.left(kShownTextLimit - 1) + kEllipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownPart(c.text), c.shown);
  }
}

TEST(ShownText, OnlyTheStartOfAGbkTextIsShown) {
  const std::string full(kShownTextLimit, 'a');
  // Converted by the system's code page converter, this character comes out as two bytes.
  const std::string zhong = Gbk("中");
  struct Case {
    const char* what;
    std::string gbk;
    QString shown;
  } cases[] = {
      {"empty", "", ""},
      {"CR LF shows as LF", "a\r\nb\rc", "a\nb\rc"},
      {"as long as the limit", full, QString(full.c_str())},
      {"one more", full + "b", QString(full.c_str()) + kEllipsis},
      {"two-byte characters count once", zhong + full.substr(1), QString::fromUtf8("中") + full.substr(1).c_str()},
      {"a two-byte character at the cut", full + zhong + "b", QString(full.c_str()) + kEllipsis},
      // Its second byte is an ASCII letter: never taken for a character.
      {"a second byte of 0x40 to 0x7E", full.substr(1) + "\x81\x40" + "b",
       QString(full.substr(1).c_str()) + QString::fromUtf8("丂") + kEllipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownPartOfGbk(c.gbk), c.shown);
  }
}

}  // namespace
