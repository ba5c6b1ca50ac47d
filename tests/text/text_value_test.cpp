/*
 * Checks the Text value type. Literals compile to GBK bytes. The absent text (null CStr) and a
 * present empty text compare equal and both measure 0, yet differ in IsAbsent and CStr. A zero
 * byte ends the text on construction and on Append, and appending even an empty text makes an
 * absent text present. Most builders give the absent text for an empty result, while ConcatText
 * gives a present one.
 */
#include <gtest/gtest.h>

#include "runtime/text/text.h"

using namespace kavoro;

TEST(TextValue, LiteralsAreGbkBytes) {
  EXPECT_EQ(Text("信息：").View(), "\xD0\xC5\xCF\xA2\xA3\xBA");
  EXPECT_EQ(Text("#引号").View(), "#\xD2\xFD\xBA\xC5");
}

TEST(TextValue, AbsentAndPresentEmptyDifferOnlyAtThePlatformBoundary) {
  const Text absent;
  const Text empty = "";
  EXPECT_TRUE(absent.IsAbsent());
  EXPECT_EQ(absent.CStr(), nullptr);
  EXPECT_FALSE(empty.IsAbsent());
  ASSERT_NE(empty.CStr(), nullptr);
  EXPECT_EQ(*empty.CStr(), '\0');
  // Equality and CompareText ignore absence; only IsAbsent and CStr tell the two apart.
  EXPECT_EQ(absent, empty);
  EXPECT_EQ(CompareText(absent, empty), 0);
  EXPECT_EQ(TextLength(absent), 0);
  EXPECT_TRUE(Text(static_cast<const char*>(nullptr)).IsAbsent());
}

TEST(TextValue, NeverHoldsAZeroByte) {
  using namespace std::string_literals;
  // The std::string holds 5 bytes, but the text stops at the zero byte and keeps 2.
  EXPECT_EQ(Text("ab\0cd"s).View(), "ab");
  EXPECT_EQ(Text(std::string_view("ab\0cd", 5)).View(), "ab");
  Text grown = "x";
  grown.Append(std::string_view("y\0z", 3));
  EXPECT_EQ(grown.View(), "xy");
}

TEST(TextValue, AppendMakesTheAbsentTextPresent) {
  Text text;
  AppendText(text, "");
  EXPECT_FALSE(text.IsAbsent());
  AppendText(text, "ab");
  AppendText(text, "c");
  EXPECT_EQ(text.View(), "abc");
}

TEST(TextValue, EmptyResultsAreAbsent) {
  EXPECT_TRUE(TextLeft("abc", 0).IsAbsent());
  EXPECT_TRUE(TrimBothEnds("   ").IsAbsent());
  EXPECT_TRUE(CharFromCode(0).IsAbsent());
  EXPECT_TRUE(BlankText(0).IsAbsent());
  // An empty byte list converts to the absent text, like the other empty results here.
  EXPECT_TRUE(BytesToText({}).IsAbsent());
  EXPECT_FALSE(ConcatText("", "").IsAbsent());
}
