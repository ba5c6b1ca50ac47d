/*
 * Checks TextAfterColon against a table of texts. The expected result is the part after the first
 * colon, with 0x20 and full-width spaces trimmed from both ends, or empty when there is no colon.
 * Tabs and CRs are kept.
 */
#include "http/text_after_colon.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavoro;

namespace {

struct AfterColonCase {
  std::string text;
  std::string expected;
};

// In "\xB0:x:y", 0xB0 0x3A is one character, so the colon after x is the first one and "y"
// remains.
TEST(TextAfterColonTest, TakesTheTrimmedRestAfterTheFirstColon) {
  const AfterColonCase cases[] = {
      {"Location: /next", "/next"},
      {"Content-Location: http://example.com/next", "http://example.com/next"},
      {"a: b: c", "b: c"},
      {"Key:", ""},
      {"Key:   ", ""},
      {":", ""},
      {":value", "value"},
      {"no colon here", ""},
      {"", ""},
      // Only 0x20 and the full-width space are spaces.
      {"Key:\tvalue", "\tvalue"},
      {"Key: value\r", "value\r"},
      {"Key:\xA1\xA1 value \xA1\xA1", "value"},
      // 0xB0 0x3A is one character whose second byte is ":".
      {"\xB0:x:y", "y"},
      {"\xB0:", ""},
  };
  for (const AfterColonCase& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    EXPECT_EQ(TextAfterColon(row.text).Str(), row.expected);
  }
}

}  // namespace
