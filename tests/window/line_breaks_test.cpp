/*
 * These tests cover the two conversions between the program's CR LF line breaks and the toolkit's
 * LF. CrLfToLf turns only CR LF pairs into LF and leaves every lone CR or LF as it is. LfToCrLf
 * puts a CR before every LF, even one that already follows a CR.
 */
#include "runtime/window/line_breaks.h"

#include <gtest/gtest.h>

using namespace kavoro;

namespace {

// The last three cases show where the round trip is not exact. "\r\r\n" shows as "\r\n" and comes
// back as "\r\r\n", because the lone CR stays and its LF gains a CR. A lone LF, as in "lone\nlf"
// or "\n\r", comes back as CR LF.
TEST(LineBreaks, CrLfBecomesLfAndBack) {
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
    SCOPED_TRACE(testing::PrintToString(std::string(c.program)));
    EXPECT_EQ(CrLfToLf(QString(c.program)), QString(c.shown));
    EXPECT_EQ(LfToCrLf(QString(c.shown)), QString(c.back));
  }
}

// The loop appends "0\r\n", "1\r\n" and so on until the text holds at least 2^20 UTF-16 units. The
// checks expect no CR to be left, the LF count to be unchanged, and the text to come back exactly.
TEST(LineBreaks, AMegabyteOfShortLinesComesThroughWhole) {
  QString program;
  for (int i = 0; program.size() < (1 << 20); ++i) program += QString::number(i) + "\r\n";
  const QString shown = CrLfToLf(program);
  EXPECT_EQ(shown.count(u'\r'), 0);
  EXPECT_EQ(shown.count(u'\n'), program.count(u'\n'));
  EXPECT_EQ(LfToCrLf(shown), program);
}

}  // namespace
