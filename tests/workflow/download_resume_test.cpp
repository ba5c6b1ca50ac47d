// What NAME.part.resume holds: read back as written, and anything else read
// as nothing, so that a damaged sidecar starts the .part again from zero.

#include "workflow/download_resume.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavoro;

namespace {

TEST(DownloadResumeTest, ReadsBackWhatItWrites) {
  // A strong ETag, a weak one, a date and an empty validator are each read back equal. So is the
  // int64 maximum in both numbers, so the text form loses no digits.
  const ResumeState states[] = {
      {"\"v1\"", 3145728, 1048576},
      {"W/\"weak\"", 10, 0},
      {"Tue, 15 Nov 1994 12:45:26 GMT", 1, 1},
      {"", 9223372036854775807, 9223372036854775807u},
  };
  for (const ResumeState& state : states) {
    SCOPED_TRACE(state.validator);
    EXPECT_EQ(ParseResumeState(FormatResumeState(state)), state);
  }
}

TEST(DownloadResumeTest, AnythingElseIsNoState) {
  // Each row differs from a valid file in one thing: the header line's version, a missing or extra
  // line, no final newline, a count above the total, or a sign. Others have a space, an empty or
  // overflowing number, a CR or NUL in the validator, or CRLF breaks. The length 26 keeps the
  // embedded NUL in its string.
  const std::string cases[] = {
      "",
      "kavoro resume 1\n",
      "kavoro resume 2\n\"v1\"\n10\n5\n",
      "kavoro resume 1\n\"v1\"\n10\n5",
      "kavoro resume 1\n\"v1\"\n10\n5\nmore",
      "kavoro resume 1\n\"v1\"\n10\n5\n\n",
      "kavoro resume 1\n\"v1\"\n10\n11\n",
      "kavoro resume 1\n\"v1\"\n-10\n5\n",
      "kavoro resume 1\n\"v1\"\n+10\n5\n",
      "kavoro resume 1\n\"v1\"\n10\n-5\n",
      "kavoro resume 1\n\"v1\"\n10 \n5\n",
      "kavoro resume 1\n\"v1\"\n\n5\n",
      "kavoro resume 1\n\"v1\"\n99999999999999999999\n5\n",
      "kavoro resume 1\n\"v1\r\"\n10\n5\n",
      std::string("kavoro resume 1\n\"v\0\"\n10\n5\n", 26),
      "kavoro resume 1\r\n\"v1\"\r\n10\r\n5\r\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    // Reading any of these as nothing is what makes a damaged sidecar restart the .part from zero
    // rather than resume it.
    EXPECT_EQ(ParseResumeState(text), std::nullopt);
  }
}

}  // namespace
