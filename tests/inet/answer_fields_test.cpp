// What the client reads in an answer's header block: the status, a field's
// value, and the wait a Retry-After asks for.

#include "inet/answer_fields.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

using namespace kavoro::net;
using std::chrono::seconds;

namespace {

TEST(AnswerFieldsTest, StatusAndFieldValues) {
  const std::string block =
      "HTTP/1.1 503 Service Unavailable\r\nLocation:  /next \r\nretry-after: 5\r\nX-Location: no\r\n"
      "Retry-After: 7\r\nEmpty:\r\n\r\n";
  EXPECT_EQ(StatusOf(block), 503);
  EXPECT_EQ(StatusOf("HTTP/1.1 20x OK\r\n\r\n"), 0);
  EXPECT_EQ(StatusOf(""), 0);
  EXPECT_EQ(FieldValue(block, "Location"), "/next");
  EXPECT_EQ(FieldValue(block, "RETRY-AFTER"), "5");
  EXPECT_EQ(FieldValue(block, "Empty"), "");
  EXPECT_EQ(FieldValue(block, "Missing"), std::nullopt);
  // The status line is no field, however it reads.
  EXPECT_EQ(FieldValue("Location: /x\r\n\r\n", "Location"), std::nullopt);
  EXPECT_EQ(FieldValue("", "Location"), std::nullopt);
}

TEST(AnswerFieldsTest, RetryAfterInSecondsOrAsADate) {
  // Wed, 21 Oct 2015 07:28:00 GMT
  constexpr std::time_t kDate = 1445412480;
  struct Case {
    const char* value;
    std::time_t now;
    std::optional<seconds> wait;
  };
  const Case cases[] = {
      {"120", kDate, seconds(120)},
      {" 0 ", kDate, seconds(0)},
      {"99999999999999999999999", kDate, seconds::max()},
      {"Wed, 21 Oct 2015 07:28:00 GMT", kDate - 90, seconds(90)},
      {"Wednesday, 21-Oct-15 07:28:00 GMT", kDate - 90, seconds(90)},
      {"Wed Oct 21 07:28:00 2015", kDate - 90, seconds(90)},
      {"Wed, 21 Oct 2015 07:28:00 GMT", kDate + 3600, seconds(0)},
      {"soon", kDate, std::nullopt},
      {"", kDate, std::nullopt},
      {"   ", kDate, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ReadRetryAfter(c.value, c.now), c.wait);
  }
}

}  // namespace
